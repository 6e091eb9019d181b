#pragma once

#include <QByteArray>

#include <vector>

// MP3 files of known sound for the tests of the server's waveforms and pages, encoded by
// libsndfile (through LAME) as another program would.
namespace TestMp3 {

constexpr int kRate = 44100;

// Mono samples: a 440 Hz sine of this peak (0 for silence) for so many seconds.
std::vector<float> tone(double seconds, float peak);
// The samples as the bytes of an MP3 file.
QByteArray encode(const std::vector<float> &samples);

} // namespace TestMp3
