/*
 * Turns a take's 16-bit blocks into MP3 bytes. encode() brings each block to the encoder's rate,
 * by averaging groups of four or through the converter, and leaves the result in mReduced, which
 * feed() encodes into the sink and empties. finish() must follow the last block, because the
 * converter and LAME both hold samples back. Each failure returns false and leaves its text in
 * mError.
 */
#include "LameStream.h"

#include "RateConverter.h"
#include "SampleConversion.h"

namespace {

constexpr uint32_t kQuarteredRate = 44100;

} // namespace

LameStream::LameStream(LameEncoder::Quality quality, Mp3Resampling resampling,
                       CodecBackend::Sink sink)
    : mLame(quality), mResampling(resampling), mSink(std::move(sink))
{
}

LameStream::~LameStream() = default;

bool LameStream::encode(const int16_t *samples, size_t frames, uint32_t rate)
{
    if (frames == 0)
        return true;
    // A rate of 0 means no samples have come yet. Later blocks must keep the first one's rate,
    // since the converter was made for it and mCarry may still hold samples at it.
    if (mRate != 0 && rate != mRate)
        return fail(QStringLiteral("the capture changed its rate"));
    mRate = rate;
    mFrames += frames;
    if (mResampling == Mp3Resampling::QuarterAt44100 && rate == kQuarteredRate) {
        // Samples beyond the last whole group of four wait for the next block.
        mCarry.insert(mCarry.end(), samples, samples + frames);
        // With 2 samples carried and a block of 9, mCarry holds 11: 11 / 4 * 4 = 8 are used,
        // giving 2 reduced samples, and 3 wait.
        const size_t used = mCarry.size() / 4 * 4;
        mReduced.resize(used / 4);
        quarterRate(mCarry.data(), used, mReduced.data());
        mCarry.erase(mCarry.begin(), mCarry.begin() + static_cast<std::ptrdiff_t>(used));
        return feed();
    }
    QString error;
    // Made at the first block that has samples, as the rate is unknown before, then kept for the
    // whole take so that it runs on across block borders.
    if (!mConverter) {
        mConverter = RateConverter::create(rate, mLame.inputRate(), &error);
        if (!mConverter)
            return fail(error);
    }
    // As libsndfile reads the capture file's 16-bit samples.
    mFloat.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        mFloat[i] = static_cast<float>(samples[i]) * (1.0f / 32768.0f);
    if (!mConverter->convert(mFloat.data(), frames, mReduced, &error))
        return fail(error);
    return feed();
}

bool LameStream::finish()
{
    QString error;
    // When no converter was made, mReduced is already empty here and feed() has no samples to pass
    // on.
    if (mConverter && !mConverter->finish(mReduced, &error))
        return fail(error);
    if (!feed())
        return false;
    const int bytes = mLame.flush();
    if (bytes < 0)
        return fail(QStringLiteral("lame_encode_flush: %1").arg(bytes));
    // LAME may have nothing left, so the sink must accept a size of 0.
    return mSink(mLame.bytes(), static_cast<size_t>(bytes)) ||
           fail(QStringLiteral("the encoded bytes could not be kept"));
}

bool LameStream::feed()
{
    const int result = mLame.encodeAll(mReduced.data(), mReduced.size(), mSink);
    // Cleared even on failure, so that no later feed() encodes the same samples twice.
    mReduced.clear();
    if (result < 0)
        return fail(QStringLiteral("lame_encode_buffer: %1").arg(result));
    return result == 0 || fail(QStringLiteral("the encoded bytes could not be kept"));
}

bool LameStream::fail(const QString &why)
{
    mError = why;
    return false;
}
