#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

struct lame_global_struct;

// One LAME handle with the settings of our two MP3 encodings, and its output buffer. Input goes
// in blocks of at most kBlockFrames mono samples at inputRate(); the encoded bytes of each call
// are in bytes() until the next call.
class LameEncoder
{
public:
    enum class Quality
    {
        Normal, // 11025 Hz input, LAME's default constant bitrate
        High,   // 22050 Hz input, average bitrate between 8 and 24 kbit/s
    };

    static constexpr int kBlockFrames = 4096;

    explicit LameEncoder(Quality quality);
    ~LameEncoder();
    LameEncoder(const LameEncoder &) = delete;
    LameEncoder &operator=(const LameEncoder &) = delete;

    // 0 when the handle is ready; -1 when LAME gives no handle, or LAME's code when it refuses
    // the settings.
    int status() const { return mStatus; }
    Quality quality() const { return mQuality; }
    int inputRate() const;

    // Encodes up to kBlockFrames samples. Returns the number of bytes made, or LAME's negative
    // error code.
    int encode(const int16_t *samples, int frames);
    // Encodes any number of samples in pieces of kBlockFrames, handing each piece's bytes to
    // sink. Returns 0, LAME's negative error code, or 1 when sink refused bytes.
    int encodeAll(const int16_t *samples, size_t frames,
                  const std::function<bool(const unsigned char *bytes, size_t size)> &sink);
    // Encodes what LAME still holds; the result as for encode().
    int flush();
    const unsigned char *bytes() const { return mBytes.get(); }

    // Completes LAME's stream tag at the start of file, which holds the whole stream and is
    // open for reading and writing.
    void writeTag(FILE *file);

private:
    struct Closer
    {
        void operator()(lame_global_struct *lame) const;
    };

    Quality mQuality;
    std::unique_ptr<lame_global_struct, Closer> mLame;
    std::unique_ptr<unsigned char[]> mBytes;
    int mStatus = 0;
};
