/*
 * Runs a pulseaudio process of the test's own, reached through a socket in a folder made for it.
 * The constructor only prepares folders and environments; start() launches the server and waits
 * until it answers. After stop(), the same object can be started again with the same socket path
 * and log.
 */
#include "PrivateSoundServer.h"

#include "DiesWithTest.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

PrivateSoundServer::PrivateSoundServer()
    : mFolder(TestEnvironment::makeFolder(QStringLiteral("pulse")))
{
    QDir(mFolder).mkpath(QStringLiteral("run"));
    QDir(mFolder).mkpath(QStringLiteral("state"));
    // Set in the test's own environment, so that PulseAudio clients in this process and the pactl
    // child below find this server.
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:%1/pa.sock").arg(mFolder)));
    // Its own configuration and runtime folders, so that it neither reads the user's nor meets
    // another server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), mFolder);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), mFolder + QStringLiteral("/run"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), mFolder + QStringLiteral("/state"));
    mServer.setProcessEnvironment(environment);
    // Its messages go to its folder, across restarts: output it shared with the test would
    // stay open after a crash of the test, and CTest would wait for it.
    mServer.setStandardErrorFile(logPath(), QIODevice::Append);
    dieWithTest(mServer);
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

bool PrivateSoundServer::start()
{
    // Without daemonizing, the server stays the direct child, so its process id and state are the
    // ones that the signals and checks here use. -n skips the default script, leaving the one
    // module loaded here.
    mServer.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("-n"), QStringLiteral("--log-target=stderr"),
         QStringLiteral("--log-level=error"), QStringLiteral("--disallow-exit"),
         QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1/pa.sock")
             .arg(mFolder)});
    if (!mServer.waitForStarted()) {
        ADD_FAILURE() << "pulseaudio did not start: " << mServer.errorString().toStdString();
        return false;
    }
    // A started process may not be listening yet, so pactl asks until it gets an answer. The
    // pauses add up to 10 seconds (200 times 50 ms), plus the time pactl takes.
    for (int tries = 0; tries < 200; ++tries) {
        if (QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0)
            return true;
        if (mServer.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    ADD_FAILURE() << "pulseaudio did not answer; its log:\n"
                  << TestEnvironment::readFile(logPath()).toStdString();
    return false;
}

void PrivateSoundServer::stop()
{
    if (mServer.state() == QProcess::NotRunning)
        return;
    mServer.terminate();
    // A server frozen by pause() does not act on the terminate signal, but kill ends it even then.
    if (!mServer.waitForFinished(5000)) {
        mServer.kill();
        mServer.waitForFinished(5000);
    }
}

void PrivateSoundServer::pause()
{
    // The frozen process keeps its socket, so clients meet a server that is there but does not
    // answer.
    ASSERT_EQ(kill(static_cast<pid_t>(mServer.processId()), SIGSTOP), 0);
}

void PrivateSoundServer::resume()
{
    kill(static_cast<pid_t>(mServer.processId()), SIGCONT);
}

QString PrivateSoundServer::logPath() const
{
    return mFolder + QStringLiteral("/pulseaudio.log");
}
