#pragma once

#include "CaptureListener.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The capture file: AIFF, 16-bit signed big-endian mono PCM. Its header fills exactly the
// first 4096 bytes (FORM, COMM, a filler chunk, the SSND header), so that samples start at byte
// 4096 and a reader of the growing file finds them there while capture runs. Samples are
// appended; the header's lengths are brought up to date after every write and at close.
class AiffCaptureFile
{
public:
    static constexpr int64_t kDataOffset = 4096;

    // gain is applied to every captured sample before conversion; 0 means no scaling. It is
    // the take's, and stays for the whole file. The listeners hear every block written and the
    // file's close: they are the take's encoders, so that nothing reads the growing file.
    explicit AiffCaptureFile(double gain = 0,
                             std::vector<std::shared_ptr<CaptureListener>> listeners = {})
        : mGain(gain), mListeners(std::move(listeners))
    {
    }
    ~AiffCaptureFile();
    AiffCaptureFile(const AiffCaptureFile &) = delete;
    AiffCaptureFile &operator=(const AiffCaptureFile &) = delete;

    // Creates (truncating) the file at path for frames at this rate, able to take up to
    // maxFrames per write. Returns 0 or the errno of the failed call.
    int create(const QByteArray &path, uint32_t rate, size_t maxFrames);
    // Scales the samples in place by the gain, converts them (limiting values beyond full
    // scale) and appends them; the listeners hear them even when the write failed. Returns 0
    // or the errno of the failed write.
    int write(float *samples, size_t frames);
    // Completes the header and closes the file; also done by the destructor.
    int close();

    uint64_t frames() const { return mFrames; }

    struct Header
    {
        uint32_t rate = 0;
        uint64_t frames = 0;
    };
    // Reads the header of a capture file open at fd, also while it is being written: the
    // frames it counts are already in the file. Nothing when fd holds no capture file.
    static std::optional<Header> readHeader(int fd);
    // Reads count frames from frame `first` of the capture file open at fd into out, in the
    // machine's byte order. Returns 0, or the errno of the failed read (EIO when the file ends
    // early).
    static int readFrames(int fd, uint64_t first, size_t count, int16_t *out);

private:
    int writeHeader();

    double mGain = 0;
    std::vector<std::shared_ptr<CaptureListener>> mListeners;
    std::vector<int16_t> mSamples;
    int mFd = -1;
    uint32_t mRate = 0;
    uint64_t mFrames = 0;
    size_t mMaxFrames = 0;
    std::unique_ptr<unsigned char[]> mBytes;
};
