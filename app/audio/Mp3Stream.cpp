#include "Mp3Stream.h"

#include "RateConverter.h"

namespace {

constexpr uint32_t kQuarteredRate = 44100;

} // namespace

Mp3Stream::Mp3Stream(LameEncoder::Quality quality, Resampling resampling, Sink sink)
    : mLame(quality), mResampling(resampling), mSink(std::move(sink))
{
}

Mp3Stream::~Mp3Stream() = default;

void Mp3Stream::quarterRate(const int16_t *in, size_t count, int16_t *out)
{
    for (size_t i = 0; i < count / 4; ++i) {
        const int32_t sum = int32_t(in[4 * i]) + in[4 * i + 1] + in[4 * i + 2] + in[4 * i + 3];
        out[i] = static_cast<int16_t>(sum / 4);
    }
}

bool Mp3Stream::encode(const int16_t *samples, size_t frames, uint32_t rate)
{
    if (frames == 0)
        return true;
    if (mRate != 0 && rate != mRate)
        return fail(QStringLiteral("the capture changed its rate"));
    mRate = rate;
    mFrames += frames;
    if (mResampling == Resampling::QuarterAt44100 && rate == kQuarteredRate) {
        // Samples beyond the last whole group of four wait for the next block.
        mCarry.insert(mCarry.end(), samples, samples + frames);
        const size_t used = mCarry.size() / 4 * 4;
        mReduced.resize(used / 4);
        quarterRate(mCarry.data(), used, mReduced.data());
        mCarry.erase(mCarry.begin(), mCarry.begin() + static_cast<std::ptrdiff_t>(used));
        return feed();
    }
    QString error;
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

bool Mp3Stream::finish()
{
    QString error;
    if (mConverter && !mConverter->finish(mReduced, &error))
        return fail(error);
    if (!feed())
        return false;
    const int bytes = mLame.flush();
    if (bytes < 0)
        return fail(QStringLiteral("lame_encode_flush: %1").arg(bytes));
    return mSink(mLame.bytes(), static_cast<size_t>(bytes)) ||
           fail(QStringLiteral("the encoded bytes could not be kept"));
}

bool Mp3Stream::feed()
{
    const int result = mLame.encodeAll(mReduced.data(), mReduced.size(), mSink);
    mReduced.clear();
    if (result < 0)
        return fail(QStringLiteral("lame_encode_buffer: %1").arg(result));
    return result == 0 || fail(QStringLiteral("the encoded bytes could not be kept"));
}

bool Mp3Stream::fail(const QString &why)
{
    mError = why;
    return false;
}
