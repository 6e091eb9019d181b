#pragma once

#include "AudioSystem.h"

#include <memory>

// The wizard's connection to the sound server, shared by its tests. It connects on first use
// and again after the server went away (stopped or restarted), so a test that starts anew
// finds a server that came back. Only one test runs at a time: a test ends its record stream
// and its listener before the next one asks.
class SoundServer
{
public:
    // The connected audio system, or nullptr with the reason in *error.
    AudioSystem *system(AudioError *error);
    // The connection as it stands, without connecting (nullptr when there is none).
    AudioSystem *current() const { return mSystem.get(); }

private:
    std::unique_ptr<AudioSystem> mSystem;
};
