#pragma once

#include "AudioSystem.h"

#include <memory>

// The one connection of a program to the sound server, kept for the program's life instead of
// one per question. It connects on first use and again after the server went away (stopped or
// restarted), so what starts anew finds a server that came back. Used from one thread; its
// users take turns: one ends its record stream and its listener before the next one asks.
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
