/*
 * Hands out the live connection, or destroys a dead one before reconnecting.
 */
#include "SoundServer.h"

AudioSystem *SoundServer::system(AudioError *error)
{
    *error = {};
    if (mSystem && mSystem->connected())
        return mSystem.get();
    mSystem.reset();
    mSystem = AudioSystem::connect(error);
    return mSystem.get();
}
