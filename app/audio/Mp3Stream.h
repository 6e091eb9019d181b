#pragma once

#include "LameEncoder.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class RateConverter;

// A take's MP3 stream, the one encoder of everything that follows a take while it is
// captured: 16-bit samples at the capture's rate in, converted to the encoder's rate, MP3 bytes
// out to a sink. The bytes do not depend on how the input is cut into blocks.
class Mp3Stream
{
public:
    enum class Resampling
    {
        // libsoxr, as the encoders of a finished capture file resample: the Save modes' file.
        Converter,
        // From 44100 Hz, the mean of every four samples (other rates use the converter): the
        // parts of a record-and-upload take.
        QuarterAt44100,
    };
    // Takes each piece of bytes; false when it could not keep them.
    using Sink = std::function<bool(const unsigned char *bytes, size_t size)>;

    Mp3Stream(LameEncoder::Quality quality, Resampling resampling, Sink sink);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream &) = delete;
    Mp3Stream &operator=(const Mp3Stream &) = delete;

    // LAME's status: 0 when it took the settings.
    int status() const { return mLame.status(); }
    LameEncoder::Quality quality() const { return mLame.quality(); }
    // The frames taken so far and their rate (0 before the first).
    uint64_t frames() const { return mFrames; }
    uint32_t rate() const { return mRate; }
    // Why the last call failed.
    const QString &error() const { return mError; }

    bool encode(const int16_t *samples, size_t frames, uint32_t rate);
    // At the end of the input: what the converter and the encoder still hold.
    bool finish();
    // Completes LAME's stream tag at the start of file, which holds the whole stream.
    void writeTag(FILE *file) { mLame.writeTag(file); }

    // 4:1 decimation of 16-bit samples: each output is the mean of four inputs, summed in 32
    // bits and truncated toward zero. count / 4 samples are written; the rest is not used.
    static void quarterRate(const int16_t *in, size_t count, int16_t *out);

private:
    bool feed();
    bool fail(const QString &why);

    LameEncoder mLame;
    Resampling mResampling;
    Sink mSink;
    std::unique_ptr<RateConverter> mConverter;
    std::vector<int16_t> mCarry;
    std::vector<float> mFloat;
    std::vector<int16_t> mReduced;
    uint64_t mFrames = 0;
    uint32_t mRate = 0;
    QString mError;
};
