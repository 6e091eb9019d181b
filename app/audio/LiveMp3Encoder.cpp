/*
 * Encodes a capture to MP3 while it is still being recorded, so that little is left to do at the
 * end. A thread looks at the growing file at short intervals and sends new frames through the rate
 * converter and LAME into a temporary file. finish() joins that thread, encodes the rest on the
 * caller's thread, drains the converter and LAME, and only then writes the output. The first
 * failure is kept and handed out by finish(). Capture must have closed its file before finish() is
 * called.
 */
#include "LiveMp3Encoder.h"

#include "AiffCaptureFile.h"
#include "RateConverter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the thread looks for new frames. Capture appends 32768 frames at a time.
constexpr std::chrono::milliseconds kPollInterval{100};
constexpr size_t kReadFrames = 32768;
constexpr size_t kCopyBytes = 65536;

QString errnoText(const char *step)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// A failure here leaves the thread unstarted; finish() then returns false with the reason.
LiveMp3Encoder::LiveMp3Encoder(const QByteArray &capturePath, LameEncoder::Quality quality)
    : mCapturePath(capturePath), mLame(quality)
{
    if (mLame.status() != 0) {
        fail(QStringLiteral("LAME refused its settings (%1)").arg(mLame.status()));
        return;
    }
    mCapture = ::open(capturePath.constData(), O_RDONLY | O_CLOEXEC);
    if (mCapture < 0) {
        fail(errnoText("opening the capture file"));
        return;
    }
    mEncoded.reset(std::tmpfile());
    if (!mEncoded) {
        fail(errnoText("making a temporary file"));
        return;
    }
    mRaw.resize(kReadFrames);
    mInput.resize(kReadFrames);
    mThread = std::thread(&LiveMp3Encoder::follow, this);
}

LiveMp3Encoder::~LiveMp3Encoder()
{
    stopFollowing();
    // Closed only after the join, since the thread reads from it.
    if (mCapture >= 0)
        ::close(mCapture);
}

void LiveMp3Encoder::follow()
{
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        // Encoding runs unlocked, so that stopFollowing() can set the flag without waiting for it.
        lock.unlock();
        const bool encoding = encodeArrived(false);
        lock.lock();
        if (!encoding)
            return;
        // The predicate is tested before waiting, so a stop requested during encoding is not
        // missed.
        mWake.wait_for(lock, kPollInterval, [this] { return mStopping; });
    }
}

void LiveMp3Encoder::stopFollowing()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

bool LiveMp3Encoder::finish(const QByteArray &outputPath, QString *why)
{
    stopFollowing();
    // The thread has been joined, so its state can be used here without the lock. Each step runs
    // only if the one before succeeded, which leaves the output path untouched until the whole
    // take is encoded.
    const bool done = mFailure.isEmpty() && encodeArrived(true) && writeOutput(outputPath);
    *why = mFailure;
    return done;
}

bool LiveMp3Encoder::encodeArrived(bool last)
{
    const std::optional<AiffCaptureFile::Header> header = AiffCaptureFile::readHeader(mCapture);
    if (!header)
        return fail(QStringLiteral("the capture file has no capture header"));
    QString error;
    // The capture's rate is known only from its header, so the converter is made on the first pass
    // and then kept, as it carries state from piece to piece.
    if (!mConverter) {
        mConverter = RateConverter::create(header->rate, mLame.inputRate(), &error);
        if (!mConverter)
            return fail(error);
    }
    struct stat info
    {
    };
    if (fstat(mCapture, &info) != 0)
        return fail(errnoText("reading the capture file"));
    // The frames the file holds in full. Once capture has closed the file its header is final
    // and must agree with everything read so far.
    const uint64_t inFile =
        info.st_size > AiffCaptureFile::kDataOffset
            ? static_cast<uint64_t>(info.st_size - AiffCaptureFile::kDataOffset) / 2
            : 0;
    // A file of 102400 bytes holds (102400 - 4096) / 2 = 49152 samples; if the header counts
    // 32768, just those are taken.
    const uint64_t available = std::min(header->frames, inFile);
    // Only this thread, or finish() after it, moves the count on.
    uint64_t done = mFramesEncoded.load();
    if (last && (available != header->frames || available < done))
        return fail(QStringLiteral("the capture file is shorter than its header says"));
    while (done < available) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(available - done, kReadFrames));
        if (!readFrames(done, count))
            return false;
        if (!mConverter->convert(mInput.data(), count, mSamples, &error))
            return fail(error);
        if (!encodeSamples())
            return false;
        done += count;
        // Moved on only after the piece is encoded, so the next pass starts at the first frame not
        // yet taken.
        mFramesEncoded.store(done);
    }
    if (!last)
        return true;
    // The converter's tail must reach LAME before LAME is flushed.
    if (!mConverter->finish(mSamples, &error))
        return fail(error);
    if (!encodeSamples())
        return false;
    const int bytes = mLame.flush();
    if (bytes < 0)
        return fail(QStringLiteral("lame_encode_flush: %1").arg(bytes));
    return append(mLame.bytes(), static_cast<size_t>(bytes));
}

// Samples in the capture file are 16-bit big-endian; they are read as libsndfile reads them.
bool LiveMp3Encoder::readFrames(uint64_t first, size_t count)
{
    if (const int err = AiffCaptureFile::readFrames(mCapture, first, count, mRaw.data())) {
        // errnoText() reads errno, while AiffCaptureFile::readFrames() returns its code.
        errno = err;
        return fail(err == EIO ? QStringLiteral("the capture file ended early")
                               : errnoText("reading the capture file"));
    }
    // Scales to the range from -1 to 1: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (size_t i = 0; i < count; ++i)
        mInput[i] = static_cast<float>(mRaw[i]) * (1.0f / 32768.0f);
    return true;
}

bool LiveMp3Encoder::encodeSamples()
{
    const int result = mLame.encodeAll(
        mSamples.data(), mSamples.size(),
        [this](const unsigned char *bytes, size_t size) { return append(bytes, size); });
    // A result of 1 means append() failed and has already stored the reason.
    if (result < 0)
        return fail(QStringLiteral("lame_encode_buffer: %1").arg(result));
    mSamples.clear();
    return result == 0;
}

bool LiveMp3Encoder::append(const unsigned char *bytes, size_t size)
{
    if (size > 0 && std::fwrite(bytes, 1, size, mEncoded.get()) != size)
        return fail(errnoText("writing the temporary file"));
    return true;
}

bool LiveMp3Encoder::fail(const QString &why)
{
    if (mFailure.isEmpty())
        mFailure = why;
    return false;
}

bool LiveMp3Encoder::writeOutput(const QByteArray &outputPath)
{
    // Readable too: LAME reads the stream back to complete its tag.
    StdioFile output(std::fopen(outputPath.constData(), "w+b"));
    if (!output)
        return fail(errnoText("opening the MP3 file"));
    // Back to the start; a stream that was just written also needs repositioning before it is
    // read.
    std::rewind(mEncoded.get());
    std::vector<unsigned char> bytes(kCopyBytes);
    size_t got = 0;
    while ((got = std::fread(bytes.data(), 1, bytes.size(), mEncoded.get())) > 0) {
        if (std::fwrite(bytes.data(), 1, got, output.get()) != got)
            return fail(errnoText("writing the MP3 file"));
    }
    if (std::ferror(mEncoded.get()))
        return fail(errnoText("reading the temporary file"));
    mLame.writeTag(output.get());
    // Buffered bytes may be written out only here, so the result is checked; release() keeps the
    // file from being closed twice.
    if (std::fclose(output.release()) != 0)
        return fail(errnoText("writing the MP3 file"));
    return true;
}
