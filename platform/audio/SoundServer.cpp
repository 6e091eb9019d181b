#include "SoundServer.h"

namespace {

constexpr int kRetryMilliseconds = 1000;

} // namespace

SoundServer::SoundServer()
{
    mRetry.setSingleShot(true);
    QObject::connect(&mRetry, &QTimer::timeout, [this] {
        AudioError error;
        system(&error);
    });
}

AudioSystem *SoundServer::system(AudioError *error)
{
    *error = {};
    if (mSystem && mSystem->connected())
        return mSystem.get();
    connectAnew(error);
    return mSystem.get();
}

void SoundServer::connectAnew(AudioError *error)
{
    mSystem.reset();
    mSystem = AudioSystem::connect(error);
    if (!mSystem) {
        mRetry.start(kRetryMilliseconds);
        return;
    }
    mRetry.stop();
    QObject::connect(
        mSystem.get(), &AudioSystem::stateChanged, mSystem.get(), [this](AudioSystem::State state) {
            // Posted, so that whoever heard of the loss first is done with it.
            if (state == AudioSystem::State::Lost || state == AudioSystem::State::Failed)
                mRetry.start(0);
        });
}
