#pragma once

#include <filesystem>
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

    // The waveform of an audio file that libsndfile decodes (MP3 among them); nothing when it
    // cannot be read.
    static std::optional<Waveform> ofAudioFile(const std::filesystem::path &path);

    // Each bar's height from 0 to 1.
    const std::vector<float> &bars() const { return mBars; }

    // Writes the picture as a PNG file; false when it cannot be written.
    bool savePng(const std::filesystem::path &path) const;

private:
    explicit Waveform(std::vector<float> bars) : mBars(std::move(bars)) {}

    std::vector<float> mBars;
};
