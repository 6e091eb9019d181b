#pragma once

#include "CodecBackend.h"
#include "LameEncoder.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class RateConverter;

// The codecs plugin's MP3 stream of a take, behind Mp3Stream: 16-bit samples at the capture's
// rate in, converted to the encoder's rate, MP3 bytes out to a sink. The bytes do not depend
// on how the input is cut into blocks.
class LameStream : public CodecStream
{
public:
    LameStream(LameEncoder::Quality quality, Mp3Resampling resampling, CodecBackend::Sink sink);
    ~LameStream() override;
    LameStream(const LameStream &) = delete;
    LameStream &operator=(const LameStream &) = delete;

    int status() const override { return mLame.status(); }
    uint64_t frames() const override { return mFrames; }
    uint32_t rate() const override { return mRate; }
    const QString &error() const override { return mError; }

    bool encode(const int16_t *samples, size_t frames, uint32_t rate) override;
    bool finish() override;
    void writeTag(FILE *file) override { mLame.writeTag(file); }

private:
    bool feed();
    bool fail(const QString &why);

    LameEncoder mLame;
    Mp3Resampling mResampling;
    CodecBackend::Sink mSink;
    std::unique_ptr<RateConverter> mConverter;
    std::vector<int16_t> mCarry;
    std::vector<float> mFloat;
    std::vector<int16_t> mReduced;
    uint64_t mFrames = 0;
    uint32_t mRate = 0;
    QString mError;
};
