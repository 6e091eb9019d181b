/*
 * Records from one source by letting libpulse push fragments through onRead() and readAvailable()
 * into the callback. open() only starts the connection; the outcome comes later from onState() or
 * onDeadline(), and both pass it to settle(), which wakes waitUntilStarted() and posts the
 * signals. mStream and mDeadline are touched under the loop's lock, the outcome under
 * mSettledMutex, and the two flags are atomics that other threads can read. stop() drains what is
 * left and gives the stream up through letGo().
 */
#include "RecordStream.h"

#include "PulseConnection.h"

#include <QString>

#include <pulse/error.h>

#include <algorithm>

RecordStream::RecordStream(std::shared_ptr<PulseConnection> connection, Callback callback)
    : mConnection(std::move(connection)), mCallback(std::move(callback))
{
}

std::unique_ptr<RecordStream> RecordStream::open(std::shared_ptr<PulseConnection> shared,
                                                 const QByteArray &sourceId, uint32_t rate,
                                                 Callback callback, AudioError *error)
{
    // Taken before `shared` is moved from on the next line; the stream then keeps the connection
    // alive.
    PulseConnection &connection = *shared;
    std::unique_ptr<RecordStream> stream(new RecordStream(std::move(shared), std::move(callback)));
    const pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32NE, rate, 1};
    // Fragments of about 20 ms keep the stop prompt and the callback's copies small.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // At 48,000 Hz, 20,000 microseconds are 960 frames of 4 bytes, so 3,840 bytes. ADJUST_LATENCY
    // below lets this size steer the latency of the source as well.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20000, &sampleSpec));

    // The loop's lock is recursive: a stream given up here stops under it.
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
    // Bounds the wait for the server's answer: whichever comes first, the outcome or this event,
    // cancels the other.
    stream->mDeadline = pa_context_rttime_new(
        connection.context(),
        pa_rtclock_now() + std::chrono::microseconds(PulseConnection::kTimeLimit).count(),
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *self) {
            static_cast<RecordStream *>(self)->onDeadline();
        },
        stream.get());
    *error = {};
    return stream;
}

RecordStream::~RecordStream()
{
    stop();
}

void RecordStream::stop()
{
    PulseConnection::Lock lock(*mConnection);
    // Freed under the lock, so onDeadline() can no longer run on an object about to be destroyed.
    if (mDeadline) {
        pa_threaded_mainloop_get_api(mConnection->loop())->time_free(mDeadline);
        mDeadline = nullptr;
    }
    if (!mStream)
        return;
    // The last fragments are delivered on the thread that calls stop(), with the loop locked, and
    // not on the loop's thread.
    if (pa_stream_get_state(mStream) == PA_STREAM_READY)
        readAvailable();
    letGo();
    mRunning.store(false, std::memory_order_release);
}

// Ends the stream on the server. One the server has not created yet cannot be disconnected:
// it is disconnected once created, and released then.
void RecordStream::letGo()
{
    pa_stream_set_read_callback(mStream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(mStream);
    if (state == PA_STREAM_CREATING) {
        // The stream outlives this object here, so the handler gets no user data and works on the
        // stream alone. It runs at least twice when creation succeeds: READY asks for the
        // disconnect, and the end state that follows drops the last reference.
        pa_stream_set_state_callback(
            mStream,
            [](pa_stream *stream, void *) {
                const pa_stream_state_t now = pa_stream_get_state(stream);
                if (now == PA_STREAM_READY)
                    pa_stream_disconnect(stream);
                if (!PA_STREAM_IS_GOOD(now)) {
                    pa_stream_set_state_callback(stream, nullptr, nullptr);
                    pa_stream_unref(stream);
                }
            },
            nullptr);
        mStream = nullptr;
        return;
    }
    // Removed before the disconnect, so that onState() does not report an end asked for here as a
    // failure.
    pa_stream_set_state_callback(mStream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(state))
        pa_stream_disconnect(mStream);
    pa_stream_unref(mStream);
    mStream = nullptr;
}

AudioError RecordStream::waitUntilStarted()
{
    std::unique_lock lock(mSettledMutex);
    // Must not be called with the loop locked or on the loop's thread: settle() could then never
    // run. The predicate covers an outcome that arrived before the wait began.
    mSettledChanged.wait(lock, [this] { return mSettled; });
    return mFailure;
}

void RecordStream::onState(pa_stream *stream, void *self)
{
    auto *recording = static_cast<RecordStream *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        // Set before settle(), so that whoever is woken or signalled already finds running() true.
        recording->mRunning.store(true, std::memory_order_release);
        recording->settle({});
        return;
    }
    if (PA_STREAM_IS_GOOD(state))
        return;
    // Its device went away (the stream does not move to another one), or the server did.
    const bool wasRunning = recording->mRunning.exchange(false, std::memory_order_acq_rel);
    recording->mLost.store(true, std::memory_order_release);
    const int code = pa_context_errno(pa_stream_get_context(stream));
    // After a successful start this is a second call: failed() is still posted, but
    // waitUntilStarted() keeps returning the first outcome.
    recording->settle(
        {code ? code : PA_ERR_UNKNOWN,
         QStringLiteral("%1: %2").arg(wasRunning ? QStringLiteral("the record stream ended")
                                                 : QStringLiteral("starting the record stream"),
                                      QString::fromUtf8(pa_strerror(code)))});
}

void RecordStream::onDeadline()
{
    // Freeing its own event is allowed here: the loop lets it go once this returns.
    pa_threaded_mainloop_get_api(mConnection->loop())->time_free(mDeadline);
    // Cleared at once, because settle() below and a later stop() would otherwise free the event
    // again.
    mDeadline = nullptr;
    if (mRunning.load(std::memory_order_acquire))
        return;
    mLost.store(true, std::memory_order_release);
    // A server that answers later does not start it any more: its owner has been told.
    if (mStream)
        letGo();
    settle({PA_ERR_TIMEOUT,
            QStringLiteral("starting the record stream: the sound server does not answer")});
}

void RecordStream::settle(const AudioError &error)
{
    // The outcome is known, so the time limit no longer applies.
    if (mDeadline) {
        pa_threaded_mainloop_get_api(mConnection->loop())->time_free(mDeadline);
        mDeadline = nullptr;
    }
    bool first = false;
    {
        // Only the first outcome is kept. The mutex is separate from the loop's lock, so a waiting
        // thread does not hold up the loop.
        std::lock_guard lock(mSettledMutex);
        if (!mSettled) {
            first = true;
            mSettled = true;
            mFailure = error;
        }
    }
    mSettledChanged.notify_all();
    if (first && error.ok()) {
        // Queued to the thread this object lives in, so slots do not run on the loop's thread
        // under its lock; Qt discards the call if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { emit started(); }, Qt::QueuedConnection);
        return;
    }
    if (!error.ok())
        QMetaObject::invokeMethod(
            this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
}

void RecordStream::onRead(pa_stream *, size_t, void *self)
{
    static_cast<RecordStream *>(self)->readAvailable();
}

void RecordStream::readAvailable()
{
    static const float silence[1024] = {};
    while (pa_stream_readable_size(mStream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        // Zero bytes means that nothing was there to peek at, and then there is nothing to drop
        // either.
        if (pa_stream_peek(mStream, &data, &bytes) < 0 || bytes == 0)
            return;
        // One float is one frame only because open() asks for a single channel.
        size_t frames = bytes / sizeof(float);
        if (data) {
            mCallback(static_cast<const float *>(data), frames);
        } else {
            // A hole in the stream: the time passed, so it is kept as silence.
            while (frames > 0) {
                // A hole of 3,000 frames goes out as 1,024, 1,024 and 952 frames of silence.
                const size_t n = std::min(frames, std::size(silence));
                mCallback(silence, n);
                frames -= n;
            }
        }
        // Moves on to the next fragment; without it, peek would return the same one again and the
        // loop would not end. The data pointer is invalid from here on, so the callback must have
        // copied the samples.
        pa_stream_drop(mStream);
    }
}
