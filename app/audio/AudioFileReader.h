#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct sf_private_tag;
class RateConverter;

// Reads an audio file (AIFF, WAV, anything libsndfile opens) as mono 16-bit samples at a rate
// of the caller's choosing: channels are averaged, the rate is converted with libsoxr at high
// quality, values beyond full scale are limited. Memory stays fixed however long the file is.
class AudioFileReader
{
public:
    struct Failure
    {
        QString step;
        int code = 0; // libsndfile's error number, 0 when the failure has none

        // The diagnostic line on standard error.
        void print() const;
    };

    static std::unique_ptr<AudioFileReader> open(const QByteArray &path, double rate,
                                                 Failure *failure);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader &) = delete;
    AudioFileReader &operator=(const AudioFileReader &) = delete;

    // Fills up to frames samples; returns how many, 0 at the end, -1 on a failure.
    long read(int16_t *samples, size_t frames, Failure *failure);

private:
    AudioFileReader() = default;
    // Reads the next piece of the file and converts it into mPending.
    bool fillPending(Failure *failure);

    struct SndfileCloser
    {
        void operator()(sf_private_tag *file) const;
    };
    std::unique_ptr<sf_private_tag, SndfileCloser> mFile;
    std::unique_ptr<RateConverter> mConverter;
    int mChannels = 1;
    std::vector<float> mInterleaved;
    std::vector<float> mMono;
    std::vector<int16_t> mPending; // converted samples not yet read
    size_t mPendingPos = 0;
    bool mInputEnded = false;
};
