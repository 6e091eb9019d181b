#include "AiffCaptureFile.h"

#include "SampleConversion.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kHeaderSize = AiffCaptureFile::kDataOffset;
constexpr uint32_t kCommSize = 18;
// The FORM header takes 12 bytes, COMM's own header 8 and its data 18, so COMM ends at 38.
constexpr uint32_t kCommEnd = 12 + 8 + kCommSize;
constexpr uint32_t kSsndHeaderSize = 16; // chunk header, offset and block size
// The filler's data is what remains after COMM's end, the filler's own 8-byte header and SSND's 16
// bytes: kHeaderSize - 62.
constexpr uint32_t kFillerSize = kHeaderSize - kSsndHeaderSize - kCommEnd - 8;

uint32_t getU16(const unsigned char *at)
{
    return static_cast<uint32_t>(at[0]) << 8 | at[1];
}

uint32_t getU32(const unsigned char *at)
{
    return getU16(at) << 16 | getU16(at + 2);
}

void putU16(unsigned char *at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

void putU32(unsigned char *at, uint32_t value)
{
    putU16(at, value >> 16);
    putU16(at + 2, value & 0xffff);
}

void putId(unsigned char *at, const char (&id)[5])
{
    std::copy(id, id + 4, at);
}

// The sample rate as the 80-bit IEEE extended number that COMM holds.
void putExtended(unsigned char *at, uint32_t rate)
{
    std::fill(at, at + 10, 0);
    if (rate == 0)
        return;
    // The format stores the leading 1 explicitly, so the rate is shifted until bit 31 is set.
    // 48000 takes 16 shifts: the exponent is 15, stored as 16398, and the mantissa 0xBB800000.
    int exponent = 31;
    uint64_t mantissa = rate;
    while (!(mantissa & 0x80000000u)) {
        mantissa <<= 1;
        --exponent;
    }
    putU16(at, static_cast<uint32_t>(16383 + exponent));
    putU32(at + 2, static_cast<uint32_t>(mantissa));
}

// The whole-number rates that putExtended writes.
uint32_t getExtendedRate(const unsigned char *at)
{
    const int exponent = static_cast<int>(getU16(at) & 0x7fff) - 16383;
    const uint32_t mantissa = getU32(at + 2);
    if (exponent < 0 || exponent > 31)
        return 0;
    // For 48000 the exponent is 15, and 0xBB800000 >> 16 gives 48000 again.
    return mantissa >> (31 - exponent);
}

int writeAll(int fd, const unsigned char *bytes, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = pwrite(fd, bytes, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

} // namespace

AiffCaptureFile::~AiffCaptureFile()
{
    close();
}

int AiffCaptureFile::create(const QByteArray &path, uint32_t rate, size_t maxFrames)
{
    close();
    mFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mFd < 0)
        return errno;
    mRate = rate;
    mFrames = 0;
    mMaxFrames = maxFrames;
    mBytes = std::make_unique<unsigned char[]>(std::max(maxFrames * 2, kHeaderSize));
    return writeHeader();
}

int AiffCaptureFile::write(float *samples, size_t frames)
{
    if (mFd < 0)
        return EBADF;
    frames = std::min(frames, mMaxFrames);
    // Rounded to single precision once, so every sample gets the same factor.
    const auto gain = static_cast<float>(mGain);
    if (gain != 0.0f) {
        for (size_t i = 0; i < frames; ++i)
            samples[i] *= gain;
    }
    mSamples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        mSamples[i] = toInt16Sample(samples[i]);
        putU16(mBytes.get() + 2 * i, static_cast<uint16_t>(mSamples[i]));
    }
    const auto offset = static_cast<off_t>(kHeaderSize + mFrames * 2);
    const int error = writeAll(mFd, mBytes.get(), frames * 2, offset);
    // A full disk loses the capture file's copy only: the take's encoders have the samples.
    for (const auto &listener : mListeners)
        listener->captured(mSamples.data(), frames, mRate);
    if (error)
        return error;
    mFrames += frames;
    return writeHeader();
}

int AiffCaptureFile::close()
{
    if (mFd < 0)
        return 0;
    int error = writeHeader();
    if (::close(mFd) < 0 && !error)
        error = errno;
    mFd = -1;
    for (const auto &listener : mListeners)
        listener->captureEnded();
    return error;
}

std::optional<AiffCaptureFile::Header> AiffCaptureFile::readHeader(int fd)
{
    unsigned char h[kHeaderSize];
    ssize_t got = 0;
    do {
        got = pread(fd, h, kHeaderSize, 0);
    } while (got < 0 && errno == EINTR);
    // Accepts only the layout that writeHeader makes, with SSND in the last 16 bytes of the
    // header; a file shorter than the header is refused.
    const unsigned char *ssnd = h + kHeaderSize - kSsndHeaderSize;
    if (got != static_cast<ssize_t>(kHeaderSize) || !std::equal(h, h + 4, "FORM") ||
        !std::equal(h + 8, h + 12, "AIFF") || !std::equal(h + 12, h + 16, "COMM") ||
        getU16(h + 20) != 1 || getU16(h + 26) != 16 || !std::equal(ssnd, ssnd + 4, "SSND"))
        return std::nullopt;
    Header header;
    header.rate = getExtendedRate(h + 28);
    header.frames = getU32(h + 22);
    if (header.rate == 0)
        return std::nullopt;
    return header;
}

int AiffCaptureFile::readFrames(int fd, uint64_t first, size_t count, int16_t *out)
{
    // The big-endian samples are read into the output and turned round there.
    auto *bytes = reinterpret_cast<unsigned char *>(out);
    const size_t size = count * 2;
    for (size_t done = 0; done < size;) {
        const ssize_t got = pread(fd, bytes + done, size - done,
                                  static_cast<off_t>(kDataOffset + int64_t(first * 2 + done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        done += static_cast<size_t>(got);
    }
    // Both bytes of a sample are read before out[i] replaces them, so this works in place and in
    // either host byte order.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return 0;
}

// Overwrites the start of mBytes, so write calls it only after the samples there have gone to the
// file.
int AiffCaptureFile::writeHeader()
{
    unsigned char *h = mBytes.get();
    const auto dataBytes = static_cast<uint32_t>(mFrames * 2);
    std::fill(h, h + kHeaderSize, 0);
    putId(h, "FORM");
    putU32(h + 4, static_cast<uint32_t>(kHeaderSize - 8) + dataBytes);
    putId(h + 8, "AIFF");
    putId(h + 12, "COMM");
    putU32(h + 16, kCommSize);
    putU16(h + 20, 1);
    putU32(h + 22, static_cast<uint32_t>(mFrames));
    putU16(h + 26, 16);
    putExtended(h + 28, mRate);
    putId(h + kCommEnd, "FLLR");
    putU32(h + kCommEnd + 4, kFillerSize);
    unsigned char *ssnd = h + kHeaderSize - kSsndHeaderSize;
    putId(ssnd, "SSND");
    // SSND's size includes the 8 bytes of offset and block size, which stay 0: 100 frames give
    // 208.
    putU32(ssnd + 4, 8 + dataBytes);
    return writeAll(mFd, h, kHeaderSize, 0);
}
