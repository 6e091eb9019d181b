#pragma once

#include <QProcess>
#include <QString>

// A PulseAudio server of the test's own, which the test stops and starts again at the same
// address, as a sound server that restarts. The process talks to it (PULSE_SERVER), and so do
// the pactl runs it starts. Stopped by its process when it goes.
class PrivateSoundServer
{
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Starts the server and waits until it answers; false (and a test failure) when it does not.
    bool start();
    void stop();
    // Stops and continues the process (SIGSTOP, SIGCONT): a server that stalls, then answers.
    void pause();
    void resume();

private:
    QString logPath() const;

    QString mFolder;
    QProcess mServer;
};
