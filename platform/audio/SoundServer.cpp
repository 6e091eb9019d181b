/*
 * Keeps one AudioSystem and replaces it when it is no longer connected. Both system() and the
 * retry timer lead to connectAnew(), which either installs a new system and watches its state or
 * schedules the next attempt. The timer needs an event loop; without one, the next call of
 * system() does the work.
 */
#include "SoundServer.h"

#include "Log.h"

namespace {

constexpr int kRetryMilliseconds = 1000;

} // namespace

SoundServer::SoundServer()
{
    mRetry.setSingleShot(true);
    // The error is dropped: a failed attempt has already started the timer again in connectAnew().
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
    // The old system goes before the new one is made, so pointers obtained from system() or
    // current() are invalid after this.
    mSystem.reset();
    mSystem = AudioSystem::connect(error);
    if (!mSystem) {
        mRetry.start(kRetryMilliseconds);
        return;
    }
    // A caller may have come before a pending retry, which is then no longer needed.
    mRetry.stop();
    QObject::connect(
        mSystem.get(), &AudioSystem::stateChanged, mSystem.get(), [this](AudioSystem::State state) {
            // Posted, so that whoever heard of the loss first is done with it.
            if (state == AudioSystem::State::Lost || state == AudioSystem::State::Failed)
                mRetry.start(0);
        });
}

void SoundServer::setDefaultDevice(AudioSide side, const AudioDevice &device, QObject *context,
                                   AudioSystem::Done done)
{
    // Copies the index, since the answer may come after the caller's device is gone. Wrapping
    // `done` gives both paths below the same logging.
    auto answered = [side, index = device.index, done = std::move(done)](const AudioError &error) {
        if (!error.ok()) {
            Log::error(QStringLiteral("Failed to set device %1 as default %2 device: %3")
                           .arg(index)
                           .arg(side == AudioSide::Input ? QStringLiteral("input")
                                                         : QStringLiteral("output"))
                           .arg(error.text));
        }
        done(error);
    };
    if (!mSystem) {
        answered({-1, QStringLiteral("no sound server")});
        return;
    }
    mSystem->setDefaultDevice(side, device.id, context, std::move(answered));
}
