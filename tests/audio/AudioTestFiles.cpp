/*
 * Makes 16-bit test signals, writes them through the capture file writer and reads sound files
 * back with libsndfile or LAME. The functions share no state. The writer throws on failure, while
 * a reader that cannot open its file returns a result still at its defaults.
 */
#include "AudioTestFiles.h"

#include "AiffCaptureFile.h"

#include <QFile>

#include <lame/lame.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace AudioTestFiles {

std::vector<int16_t> sine(size_t frames, double rate, double frequency, double peak)
{
    // At rate 44100 and frequency 441 a period is 100 frames, so frame 25 holds the peak. The cast
    // does not limit, so the peak must not exceed 32767.
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(
            std::lround(peak * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    return samples;
}

void writeCaptureFile(const QString &path, const std::vector<int16_t> &samples, uint32_t rate)
{
    std::vector<float> floats(samples.begin(), samples.end());
    // Dividing by a power of two is exact in float: 16384 becomes 0.5 and -32768 becomes -1.
    for (float &value : floats)
        value /= 32768.0f;
    AiffCaptureFile file;
    if (file.create(QFile::encodeName(path), rate, std::max<size_t>(floats.size(), 1)) != 0 ||
        file.write(floats.data(), floats.size()) != 0 || file.close() != 0) {
        throw std::runtime_error("cannot write the capture file");
    }
}

SoundFile readWithSndfile(const QString &path)
{
    SoundFile result;
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return result;
    result.opened = true;
    result.rate = info.samplerate;
    result.channels = info.channels;
    result.format = info.format;
    result.samples.resize(static_cast<size_t>(info.frames * info.channels));
    // The read returns frames, not samples: 100 stereo frames keep 200 values, and a short read
    // drops the zeros left over.
    result.samples.resize(static_cast<size_t>(
        sf_readf_short(file, result.samples.data(), info.frames) * info.channels));
    sf_close(file);
    return result;
}

DecodedMp3 decodeMp3(const QString &path)
{
    DecodedMp3 result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    hip_t decoder = hip_decode_init();
    std::vector<short> left(65536), right(65536);
    mp3data_struct header{};
    for (qsizetype at = 0; at < bytes.size(); at += 1024) {
        auto *chunk = reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.constData())) + at;
        const auto size = static_cast<size_t>(std::min<qsizetype>(1024, bytes.size() - at));
        const int n = hip_decode_headers(decoder, chunk, size, left.data(), right.data(), &header);
        if (n < 0)
            break;
        // Zero means the decoder needs more bytes. Only the left channel is kept, even for stereo.
        result.samples.insert(result.samples.end(), left.begin(), left.begin() + n);
    }
    hip_decode_exit(decoder);
    result.rate = header.samplerate;
    result.channels = header.stereo;
    result.bitrate = header.bitrate;
    return result;
}

} // namespace AudioTestFiles
