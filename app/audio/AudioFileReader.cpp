/*
 * Turns a sound file into mono 16-bit samples at a chosen rate, pulled by the caller. Opening sets
 * up libsndfile, the buffers and the converter; each read then tops up a queue of converted
 * samples, chunk by chunk, and copies from its front. At the end of the file the converter is
 * drained into the same queue, and reads go on until it is empty.
 */
#include "AudioFileReader.h"

#include "RateConverter.h"
#include "StatusCode.h"

#include <sndfile.h>

#include <algorithm>

namespace {

constexpr size_t kChunkFrames = 4096;

} // namespace

void AudioFileReader::Failure::print() const
{
    // Code 0 comes from converter failures, which have no libsndfile number; their text is not
    // printed, only the general line.
    if (code != 0)
        StatusCode::printError(step.toLocal8Bit().constData(), code);
    else
        StatusCode::printUnknownError();
}

void AudioFileReader::SndfileCloser::operator()(sf_private_tag *file) const
{
    sf_close(file);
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
    // Later code sizes a buffer with the channel count and divides by it, so it must be at least
    // 1.
    if (info.channels < 1 || info.samplerate < 1) {
        *failure = {
            QStringLiteral("opening %1: no audio channels").arg(QString::fromLocal8Bit(path)),
            SF_ERR_MALFORMED_FILE};
        return nullptr;
    }
    reader->mChannels = info.channels;
    reader->mInterleaved.resize(kChunkFrames * static_cast<size_t>(info.channels));
    reader->mMono.resize(kChunkFrames);
    QString error;
    reader->mConverter = RateConverter::create(info.samplerate, rate, &error);
    if (!reader->mConverter) {
        *failure = {error, 0};
        return nullptr;
    }
    return reader;
}

// Defaulted here because RateConverter is only declared in the header, and deleting it needs the
// full type.
AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::fillPending(Failure *failure)
{
    const sf_count_t frames =
        sf_readf_float(mFile.get(), mInterleaved.data(), static_cast<sf_count_t>(kChunkFrames));
    QString error;
    if (frames <= 0) {
        // No frames means either the end or an error; sf_error tells them apart.
        if (int code = sf_error(mFile.get())) {
            *failure = {QStringLiteral("reading the input: %1")
                            .arg(QString::fromUtf8(sf_strerror(mFile.get()))),
                        code};
            return false;
        }
        mInputEnded = true;
        if (!mConverter->finish(mPending, &error)) {
            *failure = {error, 0};
            return false;
        }
        return true;
    }
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        const float *first = mInterleaved.data() + frame * mChannels;
        float sum = 0;
        for (int channel = 0; channel < mChannels; ++channel)
            sum += first[channel];
        mMono[static_cast<size_t>(frame)] = sum / mChannels;
    }
    if (!mConverter->convert(mMono.data(), static_cast<size_t>(frames), mPending, &error)) {
        *failure = {error, 0};
        return false;
    }
    return true;
}

long AudioFileReader::read(int16_t *samples, size_t frames, Failure *failure)
{
    // One chunk may yield fewer samples than asked for, so this repeats. With 4096 queued, 4000 of
    // them read and 1000 wanted, the 4000 are erased, the 96 left are kept and new samples go
    // behind them.
    while (mPending.size() - mPendingPos < frames && !mInputEnded) {
        mPending.erase(mPending.begin(), mPending.begin() + static_cast<ptrdiff_t>(mPendingPos));
        mPendingPos = 0;
        if (!fillPending(failure))
            return -1;
    }
    const size_t count = std::min(frames, mPending.size() - mPendingPos);
    std::copy_n(mPending.data() + mPendingPos, count, samples);
    mPendingPos += count;
    return static_cast<long>(count);
}
