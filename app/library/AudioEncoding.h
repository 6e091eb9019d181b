#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What a value of the "AudioEncoding" setting means: the kind of file a take becomes, the
// quality its encoder works at, and whether record-and-upload takes may use it. 0 is WAV, 1 MP3,
// 2 high-quality WAV, 3 high-quality MP3; any other stored value acts as 3.
class AudioEncoding
{
public:
    enum class Format
    {
        Wav,
        Mp3
    };

    static AudioEncoding of(int value);
    // The encoding the "AudioEncoding" setting holds now.
    static AudioEncoding current();
    // The encoding of a short name as name() gives it; none for any other text.
    static std::optional<AudioEncoding> named(QStringView name);

    // 0 to 3, whatever value it was made of.
    int value() const { return mValue; }
    Format format() const;
    // Normal quality works from 11025 Hz, high quality from 22050 Hz; high-quality MP3 is of
    // average bitrate instead of constant.
    bool isHighQuality() const;
    // "wav" or "mp3".
    QString extension() const;
    // "wav", "mp3", "wav-hq" or "mp3-hq".
    QString name() const;
    // Record-and-upload streams normal-quality MP3 parts, so only that encoding allows it.
    bool allowsRecAndUpload() const;

    bool operator==(const AudioEncoding &) const = default;

private:
    explicit AudioEncoding(int value) : mValue(value) {}

    int mValue;
};
