/*
 * Computes a sine as mono samples and turns samples into MP3 bytes by letting libsndfile write a
 * file in a temporary folder, which is then read back whole.
 */
#include "TestMp3.h"

#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

std::vector<float> TestMp3::tone(double seconds, float peak)
{
    // The length is cut to whole samples: 0.5 seconds give 22050.
    std::vector<float> samples(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = peak * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / kRate));
    return samples;
}

QByteArray TestMp3::encode(const std::vector<float> &samples)
{
    // Removes itself with the file on return or throw, so the bytes must be read before then.
    const QTemporaryDir folder;
    const QByteArray path = (folder.path() + QStringLiteral("/sound.mp3")).toLocal8Bit();
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE *file = sf_open(path.constData(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error(sf_strerror(nullptr));
    const auto written = sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    // Closing writes out what the encoder still holds; reading earlier could miss the end.
    sf_close(file);
    if (written != sf_count_t(samples.size()))
        throw std::runtime_error("the MP3 encoder took only part of the samples");
    std::ifstream in(path.constData(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}
