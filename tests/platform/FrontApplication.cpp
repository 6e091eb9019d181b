#include "FrontApplication.h"

#include "DiesWithTest.h"

#include <QEventLoop>
#include <QTimer>

QString FrontApplication::pasteTarget()
{
    return QStringLiteral(PASTE_TARGET_PROGRAM);
}

QString FrontApplication::waylandWindow()
{
    return QStringLiteral(FRONT_WINDOW_PROGRAM);
}

FrontApplication::FrontApplication(const QStringList &options, const QString &program)
{
    dieWithTest(mProcess);
    // The Wayland window is one also when the test runs as an X11 client of the session.
    if (program == waylandWindow()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        mProcess.setProcessEnvironment(environment);
    }
    mProcess.start(program, options);
    mStarted = waitForLines(1) && mLines.takeFirst() == QLatin1String("ready");
}

FrontApplication::~FrontApplication()
{
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(5000))
        mProcess.kill();
}

void FrontApplication::readLines()
{
    while (mProcess.canReadLine())
        mLines << QString::fromUtf8(mProcess.readLine()).chopped(1);
}

bool FrontApplication::waitForLines(qsizetype count, int limit)
{
    readLines();
    if (mLines.size() >= count)
        return true;
    // Woken by each line, so that a time measured around this ends with the line.
    QEventLoop loop;
    QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, &loop, [&] {
        readLines();
        if (mLines.size() >= count)
            loop.quit();
    });
    QObject::connect(&mProcess, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    readLines();
    return mLines.size() >= count;
}

QString FrontApplication::errors()
{
    return QString::fromUtf8(mProcess.readAllStandardError());
}
