#include "KwibbelServerProcess.h"

#include "DiesWithTest.h"
#include "TestEnvironment.h"

#include <QRegularExpression>

#include <stdexcept>

#include <sys/resource.h>

namespace {

// The program built with the tests, or another named by OMVO_KWIBBEL_SERVER (a benchmark's
// comparison with an older build).
QString program()
{
    return qEnvironmentVariable("OMVO_KWIBBEL_SERVER", QStringLiteral(KWIBBEL_SERVER_PROGRAM));
}

} // namespace

KwibbelServerProcess::KwibbelServerProcess()
    : mDataDir(TestEnvironment::makeFolder(QStringLiteral("kwibbel-data")))
{
}

KwibbelServerProcess::~KwibbelServerProcess()
{
    stop();
}

void KwibbelServerProcess::stop()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate();
    if (!mProcess.waitForFinished(5000)) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

QString KwibbelServerProcess::addUser(const QString &name, const QString &password)
{
    QProcess add;
    add.start(program(), {"--data", mDataDir, "user", "add", name});
    add.write(password.toUtf8() + '\n');
    add.closeWriteChannel();
    if (!add.waitForFinished(30000) || add.exitCode() != 0)
        throw std::runtime_error("kwibbel-server user add failed: " +
                                 add.readAllStandardError().toStdString());
    const auto match = QRegularExpression(QStringLiteral("user id (\\d+)"))
                           .match(QString::fromUtf8(add.readAllStandardOutput()));
    return match.captured(1);
}

void KwibbelServerProcess::start(const QStringList &options)
{
    // A server that shared the test's standard error would hold it open after a crash of the
    // test, and CTest would wait for its end.
    mProcess.setStandardErrorFile(logPath());
    dieWithTest(mProcess);
    if (mFileSizeLimit > 0) {
        const auto dies = mProcess.childProcessModifier();
        const rlimit limit{rlim_t(mFileSizeLimit), rlim_t(mFileSizeLimit)};
        mProcess.setChildProcessModifier([dies, limit] {
            dies();
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    mProcess.start(program(), QStringList{"--data", mDataDir, "--listen", "127.0.0.1:0"} + options);
    // The first line names the port it listens on.
    while (!mProcess.canReadLine()) {
        if (!mProcess.waitForReadyRead(10000))
            throw std::runtime_error(failure("kwibbel-server did not start"));
    }
    const auto match = QRegularExpression(QStringLiteral("http://(127\\.0\\.0\\.1:\\d+)"))
                           .match(QString::fromUtf8(mProcess.readLine()));
    if (!match.hasMatch())
        throw std::runtime_error(failure("kwibbel-server did not say where it listens"));
    mHost = match.captured(1);
}

int KwibbelServerProcess::port() const
{
    return mHost.section(QLatin1Char(':'), 1).toInt();
}

std::string KwibbelServerProcess::failure(const char *what) const
{
    constexpr qsizetype kTail = 2000;
    std::string text = what;
    if (mProcess.error() == QProcess::FailedToStart)
        text += " (" + mProcess.errorString().toStdString() + ")";
    const QByteArray log = TestEnvironment::readFile(logPath());
    if (log.isEmpty())
        return text + "; its log is empty";
    return text + "; the end of its log:\n" + log.right(kTail).toStdString();
}
