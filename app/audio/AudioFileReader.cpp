#include "AudioFileReader.h"

#include "SampleConversion.h"
#include "StatusCode.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>

namespace {

constexpr size_t kChunkFrames = 4096;

} // namespace

void AudioFileReader::Failure::print() const
{
    if (code != 0)
        StatusCode::printError(step.toLocal8Bit().constData(), code);
    else
        StatusCode::printUnknownError();
}

void AudioFileReader::SndfileCloser::operator()(sf_private_tag *file) const
{
    sf_close(file);
}

void AudioFileReader::SoxrDeleter::operator()(soxr *resampler) const
{
    soxr_delete(resampler);
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QByteArray &path, double rate,
                                                       Failure *failure)
{
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader);
    SF_INFO info{};
    reader->mFile.reset(sf_open(path.constData(), SFM_READ, &info));
    if (!reader->mFile) {
        *failure = {QStringLiteral("opening %1: %2")
                        .arg(QString::fromLocal8Bit(path), QString::fromUtf8(sf_strerror(nullptr))),
                    sf_error(nullptr)};
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        *failure = {
            QStringLiteral("opening %1: no audio channels").arg(QString::fromLocal8Bit(path)),
            SF_ERR_MALFORMED_FILE};
        return nullptr;
    }
    reader->mChannels = info.channels;
    reader->mInterleaved.resize(kChunkFrames * static_cast<size_t>(info.channels));
    reader->mInput.reserve(kChunkFrames);
    if (info.samplerate != rate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        reader->mResampler.reset(
            soxr_create(info.samplerate, rate, 1, &error, &io, &quality, nullptr));
        if (error) {
            *failure = {
                QStringLiteral("preparing the rate conversion: %1").arg(QString::fromUtf8(error)),
                0};
            return nullptr;
        }
    }
    return reader;
}

AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::fillInput(Failure *failure)
{
    const sf_count_t frames =
        sf_readf_float(mFile.get(), mInterleaved.data(), static_cast<sf_count_t>(kChunkFrames));
    if (frames <= 0) {
        if (int code = sf_error(mFile.get())) {
            *failure = {QStringLiteral("reading the input: %1")
                            .arg(QString::fromUtf8(sf_strerror(mFile.get()))),
                        code};
            return false;
        }
        mInputEnded = true;
    }
    mInput.resize(static_cast<size_t>(std::max<sf_count_t>(frames, 0)));
    mInputPos = 0;
    for (size_t frame = 0; frame < mInput.size(); ++frame) {
        const float *first = mInterleaved.data() + frame * mChannels;
        float sum = 0;
        for (int channel = 0; channel < mChannels; ++channel)
            sum += first[channel];
        mInput[frame] = sum / mChannels;
    }
    return true;
}

long AudioFileReader::read(int16_t *samples, size_t frames, Failure *failure)
{
    size_t produced = 0;
    mOutput.resize(frames);
    while (produced < frames) {
        if (mInputPos == mInput.size() && !mInputEnded && !fillInput(failure))
            return -1;
        const size_t pending = mInput.size() - mInputPos;
        size_t consumed = 0;
        size_t made = 0;
        if (!mResampler) {
            made = consumed = std::min(pending, frames - produced);
            std::copy_n(mInput.data() + mInputPos, made, mOutput.data());
        } else {
            // Without input left, a null input tells the resampler to flush what it holds.
            const float *in = mInputEnded ? nullptr : mInput.data() + mInputPos;
            if (soxr_error_t error = soxr_process(mResampler.get(), in, pending, &consumed,
                                                  mOutput.data(), frames - produced, &made)) {
                *failure = {QStringLiteral("converting the rate: %1").arg(QString::fromUtf8(error)),
                            0};
                return -1;
            }
        }
        mInputPos += consumed;
        for (size_t i = 0; i < made; ++i)
            samples[produced + i] = toInt16Sample(mOutput[i]);
        produced += made;
        if (mInputEnded && made == 0)
            break;
    }
    return static_cast<long>(produced);
}
