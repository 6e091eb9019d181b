#pragma once

#include "AudioError.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

class AiffCaptureFile;
class AudioSystem;
class RecordStream;
struct AudioDevice;

// Captures the default input into a capture file through three buffers of 32768 frames. The
// record stream's callback only copies into the buffer being filled and hands full buffers to a
// writer thread, which applies the gain, converts and writes. The callback never waits: when
// all three buffers are still waiting to be written it drops audio and counts the frames.
class CaptureRecorder
{
public:
    static constexpr int kBufferCount = 3;
    static constexpr size_t kBufferFrames = 32768;

    CaptureRecorder();
    ~CaptureRecorder();
    CaptureRecorder(const CaptureRecorder &) = delete;
    CaptureRecorder &operator=(const CaptureRecorder &) = delete;

    void setFile(AiffCaptureFile *file) { mFile = file; }
    // Starts the writer thread and opens the record stream from device, without waiting for
    // the server to start it; an error only for a stream that cannot be asked for.
    AudioError start(AudioSystem &system, const AudioDevice &device);
    // Once the stream has failed (the server restarted, the device went and came back): a new
    // stream from device into the same buffers, so that the take goes on. Main thread.
    AudioError reopen(AudioSystem &system, const AudioDevice &device);
    // Runs on the main thread each time the stream fails.
    void setFailureHandler(std::function<void()> failed) { mFailed = std::move(failed); }
    bool streamFailed() const { return mStreamFailed.load(); }
    // Whether a stream of this capture ever ran (main thread).
    bool everStarted() const { return mEverStarted; }
    // Whether the server started the stream and it still runs; any thread.
    bool running() const;
    // For callers without a window: blocks until the stream runs or has failed (the time limit
    // decides); the reason when it failed.
    AudioError waitUntilStarted();
    // Ends the stream, writes every buffered frame including the partly filled buffer, and
    // joins the writer thread.
    void stop();

    uint64_t droppedFrames() const { return mDroppedFrames.load(); }
    // The status code of the record stream's failure, 0 while it has not failed.
    int streamError() const { return mStreamError.load(); }
    // The errno of the first failed write, 0 if none.
    int writeError() const { return mWriteError.load(); }

private:
    struct Buffer
    {
        std::unique_ptr<float[]> samples;
        size_t frames = 0;
        std::atomic<bool> full{false};
    };

    AudioError openStream(AudioSystem &system, const AudioDevice &device);
    void push(const float *samples, size_t frames);
    void handOver(Buffer &buffer);
    void writeLoop();

    std::array<Buffer, kBufferCount> mBuffers;
    size_t mFilling = 0; // touched by the stream's thread only (and by stop() once it ended)
    std::counting_semaphore<kBufferCount + 1> mReady{0};
    std::atomic<bool> mFinishing{false};
    std::atomic<uint64_t> mDroppedFrames{0};
    std::atomic<int> mWriteError{0};
    std::atomic<int> mStreamError{0};
    std::atomic<bool> mStreamFailed{false};
    std::function<void()> mFailed;
    bool mEverStarted = false;
    AiffCaptureFile *mFile = nullptr;
    std::unique_ptr<RecordStream> mStream;
    std::thread mWriter;
};
