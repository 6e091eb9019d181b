#pragma once

#include "AudioError.h"

#include <QByteArray>

#include <pulse/stream.h>

#include <cstddef>
#include <functional>
#include <memory>

class PulseConnection;

// A running record stream of 32-bit float mono samples. The callback receives every fragment
// in order on the connection's thread; it must only copy and return.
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

private:
    RecordStream(PulseConnection &connection, Callback callback);
    static void onRead(pa_stream *stream, size_t bytes, void *self);
    void readAvailable();

    PulseConnection &mConnection;
    Callback mCallback;
    pa_stream *mStream = nullptr;
};
