#pragma once

#include <optional>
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

    // The waveform of an open audio file, read from its start, that libsndfile decodes (MP3
    // among them); nothing when it cannot be read (also for -1, no file).
    static std::optional<Waveform> ofAudioFile(int file);

    // Each bar's height from 0 to 1.
    const std::vector<float> &bars() const { return mBars; }

    // Writes the picture as PNG into the open file, an empty one; false when it cannot be
    // written.
    bool savePng(int file) const;

private:
    explicit Waveform(std::vector<float> bars) : mBars(std::move(bars)) {}

    std::vector<float> mBars;
};
