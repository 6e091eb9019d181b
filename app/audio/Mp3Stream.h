#pragma once

#include "CodecBackend.h"
#include "LameEncoder.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

// A take's MP3 stream, the one encoder of everything that follows a take while it is
// captured: 16-bit samples at the capture's rate in, converted to the encoder's rate, MP3 bytes
// out to a sink. The bytes do not depend on how the input is cut into blocks. The encoder is
// the codecs plugin's, loaded by the first stream when the take starts, before its first
// sample; when the plugin cannot be loaded, status() says -1 and every call fails.
class Mp3Stream
{
public:
    using Resampling = Mp3Resampling;
    // Takes each piece of bytes; false when it could not keep them.
    using Sink = CodecBackend::Sink;

    Mp3Stream(LameEncoder::Quality quality, Resampling resampling, Sink sink);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream &) = delete;
    Mp3Stream &operator=(const Mp3Stream &) = delete;

    // LAME's status: 0 when it took the settings.
    int status() const { return mCodec ? mCodec->status() : -1; }
    LameEncoder::Quality quality() const { return mQuality; }
    // The frames taken so far and their rate (0 before the first).
    uint64_t frames() const { return mCodec ? mCodec->frames() : 0; }
    uint32_t rate() const { return mCodec ? mCodec->rate() : 0; }
    // Why the last call failed.
    const QString &error() const { return mCodec ? mCodec->error() : mUnloaded; }

    bool encode(const int16_t *samples, size_t frames, uint32_t rate);
    // At the end of the input: what the converter and the encoder still hold.
    bool finish();
    // Completes LAME's stream tag at the start of file, which holds the whole stream.
    void writeTag(FILE *file);

    // 4:1 decimation of 16-bit samples: each output is the mean of four inputs, summed in 32
    // bits and truncated toward zero. count / 4 samples are written; the rest is not used.
    static void quarterRate(const int16_t *in, size_t count, int16_t *out);

private:
    LameEncoder::Quality mQuality;
    std::unique_ptr<CodecStream> mCodec;
    QString mUnloaded;
};
