/*
 * Records mono float samples from one source and hands them to a callback piece by piece. open()
 * connects the stream and waits until it is ready; from then on the loop's thread calls onRead,
 * which drains the buffer through readAvailable(). stop() drains it a last time on the caller's
 * thread and releases the stream, with the connection's lock keeping the two threads apart.
 */
#include "RecordStream.h"

#include "PulseConnection.h"

#include <QString>

#include <algorithm>

RecordStream::RecordStream(PulseConnection &connection, Callback callback)
    : mConnection(connection), mCallback(std::move(callback))
{
}

std::unique_ptr<RecordStream> RecordStream::open(PulseConnection &connection,
                                                 const QByteArray &sourceId, uint32_t rate,
                                                 Callback callback, AudioError *error)
{
    std::unique_ptr<RecordStream> stream(new RecordStream(connection, std::move(callback)));
    const pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32NE, rate, 1};
    // Fragments of about 20 ms keep the stop prompt and the callback's copies small.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // At 48000 Hz this is 960 samples of 4 bytes, 3840 bytes.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20000, &sampleSpec));

    // Released before stream is destroyed on an early return, so that stop() can take it again.
    // The callback may already run before the caller receives the stream.
    PulseConnection::Lock lock(connection);
    stream->mStream = pa_stream_new(connection.context(), "capture", &sampleSpec, nullptr);
    if (!stream->mStream) {
        *error = connection.error(QStringLiteral("creating the record stream"));
        return nullptr;
    }
    pa_stream_set_state_callback(stream->mStream, &RecordStream::onState, stream.get());
    pa_stream_set_read_callback(stream->mStream, &RecordStream::onRead, stream.get());
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream->mStream, sourceId.constData(), &attr, flags) < 0) {
        *error = connection.error(QStringLiteral("connecting the record stream"));
        return nullptr;
    }
    pa_stream *raw = stream->mStream;
    connection.waitUntil([raw] { return pa_stream_get_state(raw) != PA_STREAM_CREATING; });
    // Also catches a timeout, which leaves the stream still in creation.
    if (pa_stream_get_state(raw) != PA_STREAM_READY) {
        *error = connection.error(QStringLiteral("starting the record stream"));
        return nullptr;
    }
    return stream;
}

RecordStream::~RecordStream()
{
    stop();
}

// May be called repeatedly, as the destructor does after an explicit stop: a null mStream ends it
// at once. It must not be called from the callback, since the loop's thread may not take the lock.
void RecordStream::stop()
{
    PulseConnection::Lock lock(mConnection);
    if (!mStream)
        return;
    // Delivers what has arrived since the last read, so the end of the recording is not lost.
    readAvailable();
    pa_stream_set_read_callback(mStream, nullptr, nullptr);
    // Cleared before disconnecting, or the wanted end would set mLost.
    pa_stream_set_state_callback(mStream, nullptr, nullptr);
    pa_stream_disconnect(mStream);
    pa_stream_unref(mStream);
    mStream = nullptr;
}

void RecordStream::onState(pa_stream *stream, void *self)
{
    auto *recording = static_cast<RecordStream *>(self);
    // Its device went away (the stream does not move to another one), or the server did.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        recording->mLost.store(true, std::memory_order_release);
    recording->mConnection.signal();
}

void RecordStream::onRead(pa_stream *, size_t, void *self)
{
    static_cast<RecordStream *>(self)->readAvailable();
}

void RecordStream::readAvailable()
{
    static const float silence[1024] = {};
    // On a stream that is not ready the size comes back as the largest size_t, which passes this
    // test; the failing peek then ends the loop.
    while (pa_stream_readable_size(mStream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        // Zero bytes means an empty buffer, and there is nothing to drop then.
        if (pa_stream_peek(mStream, &data, &bytes) < 0 || bytes == 0)
            return;
        size_t frames = bytes / sizeof(float);
        if (data) {
            mCallback(static_cast<const float *>(data), frames);
        } else {
            // A hole in the stream: the time passed, so it is kept as silence.
            while (frames > 0) {
                // A hole of 2500 samples goes out as 1024, 1024 and 452.
                const size_t n = std::min(frames, std::size(silence));
                mCallback(silence, n);
                frames -= n;
            }
        }
        // Moves on to the next piece and invalidates data, so the callback must have finished with
        // the samples or copied them.
        pa_stream_drop(mStream);
    }
}
