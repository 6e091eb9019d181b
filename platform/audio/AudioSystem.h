#pragma once

#include "AudioDevice.h"
#include "AudioError.h"
#include "PulseConnection.h"
#include "RecordStream.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The program's one door to the sound system: default devices, the device lists, volumes,
// change listeners and record streams, on libpulse. Every call blocks the caller briefly (with
// the main loop of the connection doing the work) and reports failures as an AudioError.
class AudioSystem
{
public:
    // A connected audio system, or none with the reason in error.
    static std::unique_ptr<AudioSystem> connect(AudioError *error);
    ~AudioSystem();

    std::optional<AudioDevice> defaultDevice(AudioSide side, AudioError *error);
    // The default input when it is a microphone. With no microphone the server makes the
    // monitor of an output the default input; recording that would record what the speakers
    // play, so it is refused with kNoMicrophone.
    std::optional<AudioDevice> defaultMicrophone(AudioError *error);
    static constexpr int kNoMicrophone = -2;
    std::vector<AudioDevice> devices(AudioSide side, AudioError *error);
    // Returns once the server reports the device as the side's default.
    AudioError setDefaultDevice(AudioSide side, const QByteArray &id);

    // Volume of one channel (1 = first) as a scalar between 0 and 1 (1 = the device's nominal
    // full volume; the server allows more).
    std::optional<float> volume(AudioSide side, const QByteArray &id, int channel,
                                AudioError *error);
    AudioError setVolume(AudioSide side, const QByteArray &id, int channel, float scalar);
    AudioError setMute(AudioSide side, const QByteArray &id, bool mute);

    // False once the server went away (it stopped or restarted): every call then fails, and
    // only a new connection reaches the server again.
    bool connected() const;

    enum class Change
    {
        DefaultDevice,
        Device,
        ServerLost
    };
    // Called on the connection's thread, never blocking: the default device of a side changed,
    // or a device of a side changed (volume, mute, format), came or went, or the server went
    // away (reported for both sides). One listener; empty to remove it, after which it is not
    // called again.
    using Listener = std::function<void(Change change, AudioSide side)>;
    AudioError setListener(Listener listener);

    // A record stream of 32-bit float mono samples from the device at its own rate. The
    // callback runs on the connection's thread; the stream must end before this object.
    std::unique_ptr<RecordStream>
    openRecordStream(const AudioDevice &device, RecordStream::Callback callback, AudioError *error);

private:
    // The volumes of a device and whether it has the channel; the caller holds the lock.
    AudioError readVolume(AudioSide side, const QByteArray &id, int channel, pa_cvolume *volume);
    explicit AudioSystem(std::unique_ptr<PulseConnection> connection);
    struct DeviceQuery;
    std::optional<AudioDevice> findDevice(AudioSide side, const QByteArray &id, AudioError *error);
    // The server's name of the side's default device, as the server reports it now.
    QByteArray defaultId(AudioSide side, AudioError *error);
    void onServerChanged();

    std::unique_ptr<PulseConnection> mConnection;
    Listener mListener;
    QByteArray mDefaultIds[2];
};
