#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The picture of a recording's loudness over its length: bars of the loudest sample in each
// stretch of time, the loudest bar full height. It is the recording's preview image in chat
// applications, so it has the size they show best.
class Waveform
{
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 630;
    static constexpr int kBars = 90;

    // The waveform of an open MP3 file, read from its start, of at most maxSeconds of it (a
    // file may hold far more sound than its recording says); nothing when it is no MP3 that
    // libsndfile decodes (also for -1, no file).
    static std::optional<Waveform>
    ofAudioFile(int file, double maxSeconds = std::numeric_limits<double>::infinity());
    // The bars as text, and back; nothing for text that is not kBars bars from 0 to 1.
    std::string text() const;
    static std::optional<Waveform> ofText(std::string_view text);

    // Each bar's height from 0 to 1.
    const std::vector<float> &bars() const { return mBars; }

    // Writes the picture as PNG into the open file, an empty one; false when it cannot be
    // written.
    bool savePng(int file) const;

private:
    explicit Waveform(std::vector<float> bars) : mBars(std::move(bars)) {}

    std::vector<float> mBars;
};
