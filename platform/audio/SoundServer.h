#pragma once

#include "AudioSystem.h"

#include <QTimer>

#include <memory>

// The one connection of a program to the sound server, kept for the program's life instead of
// one per question. It connects on first use, and again when the server went away (stopped or
// restarted) or the connection failed: at once where the thread runs an event loop, and then
// once a second until the server is back, so that what starts anew finds the server ready;
// else on the next use. Used from one thread.
class SoundServer
{
public:
    SoundServer();

    // The audio system, connected or being connected (reads answer once it is ready), or
    // nullptr with the reason in *error.
    AudioSystem *system(AudioError *error);
    // The connection as it stands, without connecting (nullptr when there is none).
    AudioSystem *current() const { return mSystem.get(); }
    // AudioSystem::setDefaultDevice on the connection as it stands; without one, `done` runs at
    // once with the reason. A failure is logged.
    void setDefaultDevice(AudioSide side, const AudioDevice &device, QObject *context,
                          AudioSystem::Done done);

private:
    void connectAnew(AudioError *error);

    std::unique_ptr<AudioSystem> mSystem;
    QTimer mRetry;
};
