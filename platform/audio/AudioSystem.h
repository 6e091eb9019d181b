#pragma once

#include "AudioDevice.h"
#include "AudioError.h"
#include "PulseConnection.h"
#include "RecordStream.h"

#include <QObject>
#include <QPointer>

#include <pulse/volume.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pa_server_info;
struct pa_sink_info;
struct pa_source_info;

// The program's one door to the sound system: default devices, the device lists, volumes,
// changes and record streams, on libpulse.
//
// The server's state is kept, not asked: the devices, the defaults and the volumes come from
// libpulse's subscription into a cache on the connection's thread, and every read answers at
// once from it. Changes are sent without waiting; their outcome arrives by signal or
// continuation on this object's thread (the thread that made it), which must run an event loop
// for them. While the server does not answer (stopped, or too busy) or is gone, reads fail at
// once with that reason.
class AudioSystem : public QObject
{
    Q_OBJECT

public:
    using State = PulseConnection::State;

    // Starts connecting: reads answer once state() is Ready (whenCurrent() runs then). nullptr
    // with the reason when no server can be reached at all.
    static std::unique_ptr<AudioSystem> connect(AudioError *error);
    ~AudioSystem() override;

    State state() const;
    // False once the server went away (it stopped or restarted) or the connection failed: every
    // call then fails, and only a new connection reaches the server again.
    bool connected() const;
    // Runs `then` on this object's thread once the cache holds what the server knew when this
    // was called: after the connection is made and every change the server had announced is
    // read. At once (but never within this call) when the server is gone or does not answer.
    // Not run when context (this object when none) is gone first.
    void whenCurrent(QObject *context, std::function<void()> then);
    // For callers without a window (the command line, tests): blocks until the connection is
    // made or has failed, which the time limit decides; the reason when it is not ready.
    AudioError waitUntilConnected();
    // For callers without a window: blocks until the cache holds what the server knew when
    // this was called (see whenCurrent), or the server turned out silent or gone.
    AudioError waitUntilCurrent();
    // Asks the server, without waiting, whether it still answers: within the time limit a
    // silent one turns the state to Stalled. Reads do it too.
    void checkServer();

    std::optional<AudioDevice> defaultDevice(AudioSide side, AudioError *error);
    // The default input when it is a microphone. With no microphone the server makes the
    // monitor of an output the default input; recording that would record what the speakers
    // play, so it is refused with kNoMicrophone.
    std::optional<AudioDevice> defaultMicrophone(AudioError *error);
    static constexpr int kNoMicrophone = -2;
    std::vector<AudioDevice> devices(AudioSide side, AudioError *error);

    // Makes the device the side's default. Returns at once; `done` runs on this object's thread
    // once the server reports the device as the default (PipeWire's session manager applies it
    // a moment after the server confirmed), or with the reason it is not: refused, or not done
    // within the time limit. Not run when context (this object when none) is gone first.
    using Done = std::function<void(const AudioError &error)>;
    void setDefaultDevice(AudioSide side, const QByteArray &id, QObject *context, Done done);

    // Volume of one channel (1 = first) as a scalar between 0 and 1 (1 = the device's nominal
    // full volume; the server allows more).
    std::optional<float> volume(AudioSide side, const QByteArray &id, int channel,
                                AudioError *error);
    // Sent without waiting; the cache holds the new value at once. An error for a device or a
    // channel the cache does not know, or a server that cannot be asked; a refusal by the
    // server is logged and the device read again.
    AudioError setVolume(AudioSide side, const QByteArray &id, int channel, float scalar);
    AudioError setMute(AudioSide side, const QByteArray &id, bool mute);

    enum class Change
    {
        DefaultDevice,
        Device,
        ServerLost
    };

    // A record stream of 32-bit float mono samples from the device at its own rate. Returns at
    // once; the stream says by signal when it runs or why it failed. The callback runs on the
    // connection's thread. A stream that outlives this object has ended.
    std::unique_ptr<RecordStream>
    openRecordStream(const AudioDevice &device, RecordStream::Callback callback, AudioError *error);

signals:
    void stateChanged(AudioSystem::State state);
    // The default device of a side changed, or a device of a side changed (volume, mute,
    // format), came or went, or the server went away (reported for both sides).
    void changed(AudioSystem::Change change, AudioSide side);

private:
    struct CachedDevice
    {
        AudioDevice device;
        pa_cvolume volume;
        // Volume and mute changes sent and not answered yet.
        int changesSent = 0;
    };

    AudioSystem();
    bool start(AudioError *error);
    // On the connection's thread, with the loop locked.
    void onAccepted();
    void onStateChanged(State state);
    void onEvent(unsigned type, uint32_t index);
    void onServerInfo(const pa_server_info *info);
    template <typename Info> void onDeviceInfo(AudioSide side, const Info *info);
    void onFirstList();
    void post(std::function<void()> fn);
    void askServerInfo();
    void askDevice(AudioSide side, uint32_t index);
    AudioError sendChange(AudioSide side, CachedDevice &device, pa_operation *operation,
                          const QString &step);
    static void onChangeAnswered(pa_context *context, int success, void *data);
    // With the loop locked: the side's device of that name in the cache.
    CachedDevice *cached(AudioSide side, const QByteArray &id);
    // With the loop locked: the error for reads in this state, none when ready.
    AudioError unavailable(const QString &step) const;
    // A default-device change that waits for its outcome; on this object's thread.
    struct DefaultRequest
    {
        AudioSide side;
        QByteArray id;
        QPointer<QObject> context;
        Done done;
        bool confirmed = false;
    };
    static void onDefaultSet(pa_context *context, int success, void *data);
    void onDefaultAnswered(uint64_t request, bool success, int code);
    void onDefaultDeadline(uint64_t request);
    static void onBarrierFirst(pa_context *context, const pa_server_info *info, void *data);
    static void onBarrierSecond(pa_context *context, const pa_server_info *info, void *data);
    void settleDefaultRequests();
    void finishDefaultRequest(uint64_t request, const AudioError &error);
    void runWaiting(uint64_t barrier);
    // On this object's thread, after the state changed.
    void onStateSeen(State state);

    // Shared with the record streams, which may end after this object.
    std::shared_ptr<PulseConnection> mConnection;
    // Guarded by the loop's lock.
    std::vector<CachedDevice> mDevices[2];
    QByteArray mDefaultIds[2];
    int mFirstListsDue = 0;
    std::deque<uint64_t> mDefaultAnswersDue;
    std::deque<uint64_t> mBarriersDue;
    std::deque<std::pair<AudioSide, uint32_t>> mChangesDue;

    // The state as the waits without a window see it. Never held while the loop's lock is
    // taken: the loop's thread takes it with that lock held.
    std::mutex mSettledMutex;
    std::condition_variable mSettledChanged;
    bool mSettled = false;
    uint64_t mCurrentUpTo = 0;
    State mLatestState = State::Connecting;

    // On this object's thread.
    uint64_t mNextRequest = 1;
    std::map<uint64_t, DefaultRequest> mDefaultRequests;
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> then;
        bool afterConnecting = false;
    };
    std::map<uint64_t, Waiting> mWaiting;
};
