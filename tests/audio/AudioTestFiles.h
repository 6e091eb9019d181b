#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Known signals and independent readers for the audio tests.
namespace AudioTestFiles {

// A sine of this peak (in 16-bit steps) and frequency.
std::vector<int16_t> sine(size_t frames, double rate, double frequency, double peak);
// Writes a 16-bit mono AIFF capture file of these samples through the capture file writer.
void writeCaptureFile(const QString &path, const std::vector<int16_t> &samples, uint32_t rate);

struct SoundFile
{
    bool opened = false;
    int rate = 0;
    int channels = 0;
    int format = 0; // libsndfile's SF_FORMAT_* bits
    std::vector<int16_t> samples;
};
// Reads a file with libsndfile, the reader other programs use.
SoundFile readWithSndfile(const QString &path);

struct DecodedMp3
{
    int rate = 0;
    int channels = 0;
    int bitrate = 0;
    std::vector<int16_t> samples;
};
// Decodes a whole MP3 file with LAME's decoder.
DecodedMp3 decodeMp3(const QString &path);

} // namespace AudioTestFiles
