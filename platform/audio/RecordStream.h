#pragma once

#include "AudioError.h"

#include <QByteArray>

#include <pulse/stream.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

class PulseConnection;

// A running record stream of 32-bit float mono samples. The callback receives every fragment
// in order on the connection's thread; it must only copy and return. The stream stays with its
// device: when the device goes away (unplugged, or the server stopped) the stream ends and
// counts as lost, and a new one must be opened once the device is back.
class RecordStream
{
public:
    using Callback = std::function<void(const float *samples, size_t frames)>;

    static std::unique_ptr<RecordStream> open(PulseConnection &connection,
                                              const QByteArray &sourceId, uint32_t rate,
                                              Callback callback, AudioError *error);
    ~RecordStream();
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;

    // Delivers what the server still holds for the stream, then ends it; no callback runs
    // after this returns.
    void stop();
    // Whether the stream ended by itself because its device or the server went away; any
    // thread.
    bool lost() const { return mLost.load(std::memory_order_acquire); }

private:
    RecordStream(PulseConnection &connection, Callback callback);
    static void onState(pa_stream *stream, void *self);
    static void onRead(pa_stream *stream, size_t bytes, void *self);
    void readAvailable();

    PulseConnection &mConnection;
    Callback mCallback;
    pa_stream *mStream = nullptr;
    std::atomic<bool> mLost{false};
};
