/*
 * Converts mono float samples with libsoxr and appends them to the caller's vector as 16-bit
 * samples. At equal rates there is no resampler, and samples are only rounded and limited.
 * Otherwise convert() and finish() both work through process(), which fetches one piece of output
 * at a time by way of mConverted. finish() belongs after the last convert(), since libsoxr takes a
 * call without input as the end of the signal.
 */
#include "RateConverter.h"

#include "SampleConversion.h"

#include <soxr.h>

namespace {

constexpr size_t kPieceFrames = 4096;

} // namespace

void RateConverter::SoxrDeleter::operator()(soxr *resampler) const
{
    soxr_delete(resampler);
}

std::unique_ptr<RateConverter> RateConverter::create(double inputRate, double outputRate,
                                                     QString *error)
{
    std::unique_ptr<RateConverter> converter(new RateConverter);
    // The size of this buffer is the room process() offers libsoxr, so one call makes at most 4096
    // samples.
    converter->mConverted.resize(kPieceFrames);
    if (inputRate == outputRate)
        return converter;
    soxr_error_t failure = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    converter->mResampler.reset(
        soxr_create(inputRate, outputRate, 1, &failure, &io, &quality, nullptr));
    if (failure) {
        *error =
            QStringLiteral("preparing the rate conversion: %1").arg(QString::fromUtf8(failure));
        return nullptr;
    }
    return converter;
}

RateConverter::~RateConverter() = default;

bool RateConverter::convert(const float *input, size_t frames, std::vector<int16_t> &output,
                            QString *error)
{
    if (!mResampler) {
        output.reserve(output.size() + frames);
        // For example, 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 would be 32768 and is
        // limited to 32767.
        for (size_t i = 0; i < frames; ++i)
            output.push_back(toInt16Sample(input[i]));
        return true;
    }
    // libsoxr may take only part of the input when its output room is full, so the rest is offered
    // again.
    while (frames > 0) {
        const size_t before = output.size();
        size_t consumed = 0;
        if (!process(input, frames, &consumed, output, error))
            return false;
        // A round that neither takes input nor gives output would repeat forever. Output alone
        // counts as progress.
        if (consumed == 0 && output.size() == before) {
            *error = QStringLiteral("converting the rate: no progress");
            return false;
        }
        input += consumed;
        frames -= consumed;
    }
    return true;
}

bool RateConverter::finish(std::vector<int16_t> &output, QString *error)
{
    if (!mResampler)
        return true;
    // Without input, libsoxr gives out what it holds, a piece at a time, then nothing.
    size_t made = 0;
    do {
        const size_t before = output.size();
        size_t consumed = 0;
        if (!process(nullptr, 0, &consumed, output, error))
            return false;
        made = output.size() - before;
    } while (made > 0);
    return true;
}

bool RateConverter::process(const float *input, size_t frames, size_t *consumed,
                            std::vector<int16_t> &output, QString *error)
{
    size_t made = 0;
    if (soxr_error_t failure = soxr_process(mResampler.get(), input, frames, consumed,
                                            mConverted.data(), mConverted.size(), &made)) {
        *error = QStringLiteral("converting the rate: %1").arg(QString::fromUtf8(failure));
        return false;
    }
    // Only the first made samples are new; the rest of the buffer is left from earlier calls.
    for (size_t i = 0; i < made; ++i)
        output.push_back(toInt16Sample(mConverted[i]));
    return true;
}
