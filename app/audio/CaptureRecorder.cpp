#include "CaptureRecorder.h"

#include "AiffCaptureFile.h"
#include "AudioSystem.h"
#include "Log.h"

#include <algorithm>

CaptureRecorder::CaptureRecorder()
{
    // All memory is taken here, so the callback never allocates.
    for (Buffer &buffer : mBuffers)
        buffer.samples = std::make_unique<float[]>(kBufferFrames);
}

CaptureRecorder::~CaptureRecorder()
{
    stop();
}

AudioError CaptureRecorder::start(AudioSystem &system, const AudioDevice &device)
{
    mWriter = std::thread(&CaptureRecorder::writeLoop, this);
    const AudioError error = openStream(system, device);
    if (!mStream)
        stop();
    return error;
}

AudioError CaptureRecorder::reopen(AudioSystem &system, const AudioDevice &device)
{
    // The old stream has ended: the new one's callback is the only one to fill the buffers.
    if (mStream)
        mStream->stop();
    mStream.reset();
    mStreamFailed.store(false);
    return openStream(system, device);
}

AudioError CaptureRecorder::openStream(AudioSystem &system, const AudioDevice &device)
{
    AudioError error;
    mStream = system.openRecordStream(
        device, [this](const float *samples, size_t frames) { push(samples, frames); }, &error);
    if (!mStream)
        return error;
    QObject::connect(mStream.get(), &RecordStream::started, mStream.get(),
                     [this] { mEverStarted = true; });
    QObject::connect(mStream.get(), &RecordStream::failed, mStream.get(),
                     [this](const AudioError &failure) {
                         Log::error(QStringLiteral("The capture has no input: %1 (%2)")
                                        .arg(failure.text)
                                        .arg(failure.code));
                         mStreamError.store(failure.code ? failure.code : -1);
                         mStreamFailed.store(true);
                         if (mFailed)
                             mFailed();
                     });
    return error;
}

bool CaptureRecorder::running() const
{
    return mStream && mStream->running();
}

AudioError CaptureRecorder::waitUntilStarted()
{
    return mStream ? mStream->waitUntilStarted()
                   : AudioError{-1, QStringLiteral("the capture has no record stream")};
}

void CaptureRecorder::stop()
{
    if (!mWriter.joinable())
        return;
    if (mStream)
        mStream->stop();
    mStream.reset();
    Buffer &partial = mBuffers[mFilling];
    // When the ring is full, this buffer still belongs to the writer, so its frame count must not
    // be touched.
    if (!partial.full.load(std::memory_order_acquire) && partial.frames > 0)
        handOver(partial);
    // Set before the extra wake-up, so the writer sees it on finding no full buffer. Up to three
    // full buffers plus this wake-up make the semaphore's limit of four.
    mFinishing.store(true);
    mReady.release();
    mWriter.join();
}

void CaptureRecorder::push(const float *samples, size_t frames)
{
    while (frames > 0) {
        Buffer &buffer = mBuffers[mFilling];
        if (buffer.full.load(std::memory_order_acquire)) {
            mDroppedFrames.fetch_add(frames, std::memory_order_relaxed);
            return;
        }
        // With 32000 frames in the buffer and 1000 arriving, 768 complete it and the other 232
        // start the next.
        const size_t n = std::min(frames, kBufferFrames - buffer.frames);
        std::copy_n(samples, n, buffer.samples.get() + buffer.frames);
        buffer.frames += n;
        samples += n;
        frames -= n;
        if (buffer.frames == kBufferFrames) {
            handOver(buffer);
            mFilling = (mFilling + 1) % kBufferCount;
        }
    }
}

void CaptureRecorder::handOver(Buffer &buffer)
{
    buffer.full.store(true, std::memory_order_release);
    mReady.release();
}

// Buffers are handed over in the order they fill, so the writer takes them in that order too;
// a wake-up that finds the next buffer not full is the finishing one from stop().
void CaptureRecorder::writeLoop()
{
    size_t next = 0;
    for (;;) {
        mReady.acquire();
        Buffer &buffer = mBuffers[next];
        if (!buffer.full.load(std::memory_order_acquire)) {
            if (mFinishing.load())
                return;
            continue;
        }
        // After the first failure buffers are still emptied, unwritten, so the callback keeps
        // getting free ones.
        if (mWriteError.load() == 0) {
            if (int error = mFile->write(buffer.samples.get(), buffer.frames)) {
                mWriteError.store(error);
                Log::error(QStringLiteral("Writing the capture file failed: %1")
                               .arg(QString::fromLocal8Bit(strerror(error))));
            }
        }
        // Must come before the flag is cleared, as the callback may fill the buffer from then on.
        buffer.frames = 0;
        buffer.full.store(false, std::memory_order_release);
        next = (next + 1) % kBufferCount;
    }
}
