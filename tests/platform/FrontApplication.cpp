/*
 * Runs a program as a child process and collects the lines it prints. The constructor settles the
 * environment before the start and takes the "ready" line out, so the list holds only what came
 * later. Closing the child's input asks it to end; it is killed if it has not within 5 s.
 */
#include "FrontApplication.h"

#include "DiesWithTest.h"
#include "ProcessOutput.h"

QString FrontApplication::pasteTarget()
{
    return QStringLiteral(PASTE_TARGET_PROGRAM);
}

QString FrontApplication::waylandWindow()
{
    return QStringLiteral(FRONT_WINDOW_PROGRAM);
}

QString FrontApplication::textField()
{
    return QStringLiteral(TEXT_FIELD_PROGRAM);
}

FrontApplication::FrontApplication(const QStringList &options, const QString &program)
{
    dieWithTest(mProcess);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The Wayland window is one also when the test runs as an X11 client of the session.
    if (program == waylandWindow())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // Without a Wayland display GTK is an X11 client; a backend the test chose stays.
    if (program == textField() && !environment.contains(QStringLiteral("GDK_BACKEND")) &&
        environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    mProcess.setProcessEnvironment(environment);
    mProcess.start(program, options);
    // The && keeps takeFirst() off an empty list when no line came in time.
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
    // Only whole lines are read, so the character cut off is the newline: "key Return\n" is kept
    // as "key Return".
    while (mProcess.canReadLine())
        mLines << QString::fromUtf8(mProcess.readLine()).chopped(1);
}

bool FrontApplication::waitForLines(qsizetype count, int limit)
{
    // Counts from the start, not from this call: after one line, waiting for the next takes a
    // count of 2.
    return waitForOutput(
        mProcess,
        [&] {
            readLines();
            return mLines.size() >= count;
        },
        limit);
}

QString FrontApplication::errors()
{
    // Reading empties the channel, so a second call returns only what came since.
    return QString::fromUtf8(mProcess.readAllStandardError());
}
