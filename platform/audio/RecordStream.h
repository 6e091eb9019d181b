#pragma once

#include "AudioError.h"

#include <QByteArray>
#include <QObject>

#include <pulse/stream.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class PulseConnection;

// A record stream of 32-bit float mono samples. Opening returns at once: the stream says by
// signal, on the thread that opened it, when it runs or why it did not start (the server
// refused it, or did not answer within the time limit). The callback receives every fragment
// in order on the connection's thread from the first one; it must only copy and return. The
// stream stays with its device: when the device goes away (unplugged, or the server stopped)
// the stream ends and counts as lost, and a new one must be opened once the device is back.
class RecordStream : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const float *samples, size_t frames)>;

    // The stream keeps the connection: it may outlive the audio system that opened it.
    static std::unique_ptr<RecordStream> open(std::shared_ptr<PulseConnection> connection,
                                              const QByteArray &sourceId, uint32_t rate,
                                              Callback callback, AudioError *error);
    ~RecordStream() override;
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;

    // Delivers what the server still holds for the stream, then ends it; no callback runs
    // after this returns.
    void stop();
    // Whether the server started the stream and it still runs; any thread.
    bool running() const { return mRunning.load(std::memory_order_acquire); }
    // Whether the stream ended by itself, or never started; any thread.
    bool lost() const { return mLost.load(std::memory_order_acquire); }
    // For callers without a window (the command line): blocks until the stream runs or has
    // failed, which the time limit decides; the reason when it failed.
    AudioError waitUntilStarted();

signals:
    void started();
    // It did not start, or it ended with its device or the server.
    void failed(const AudioError &error);

private:
    RecordStream(std::shared_ptr<PulseConnection> connection, Callback callback);
    static void onState(pa_stream *stream, void *self);
    static void onRead(pa_stream *stream, size_t bytes, void *self);
    void readAvailable();
    // With the loop locked: ends the stream and gives it up.
    void letGo();
    // On the connection's thread: the stream's outcome, told once.
    void settle(const AudioError &error);
    void onDeadline();

    std::shared_ptr<PulseConnection> mConnection;
    Callback mCallback;
    pa_stream *mStream = nullptr;
    pa_time_event *mDeadline = nullptr;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mLost{false};
    std::mutex mSettledMutex;
    std::condition_variable mSettledChanged;
    bool mSettled = false;
    AudioError mFailure;
};
