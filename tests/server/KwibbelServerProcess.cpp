#include "KwibbelServerProcess.h"

#include "TestEnvironment.h"

#include <QRegularExpression>

#include <stdexcept>

KwibbelServerProcess::KwibbelServerProcess()
    : mDataDir(TestEnvironment::makeFolder(QStringLiteral("kwibbel-data")))
{
}

KwibbelServerProcess::~KwibbelServerProcess()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate();
    if (!mProcess.waitForFinished(5000))
        mProcess.kill();
}

QString KwibbelServerProcess::addUser(const QString &name, const QString &password)
{
    QProcess add;
    add.start(QStringLiteral(KWIBBEL_SERVER_PROGRAM), {"--data", mDataDir, "user", "add", name});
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
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mProcess.start(QStringLiteral(KWIBBEL_SERVER_PROGRAM),
                   QStringList{"--data", mDataDir, "--listen", "127.0.0.1:0"} + options);
    // The first line names the port it listens on.
    while (!mProcess.canReadLine()) {
        if (!mProcess.waitForReadyRead(10000))
            throw std::runtime_error("kwibbel-server did not start");
    }
    const auto match = QRegularExpression(QStringLiteral("http://(127\\.0\\.0\\.1:\\d+)"))
                           .match(QString::fromUtf8(mProcess.readLine()));
    if (!match.hasMatch())
        throw std::runtime_error("kwibbel-server did not say where it listens");
    mHost = match.captured(1);
}

int KwibbelServerProcess::port() const
{
    return mHost.section(QLatin1Char(':'), 1).toInt();
}
