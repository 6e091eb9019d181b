/*
 * Gives a stored encoding number its meaning through one table. An object holds only an index into
 * kMeanings, and its properties come from that row. of() and named() produce only valid indexes,
 * which is why the other methods use theirs unchecked.
 */
#include "AudioEncoding.h"

#include "OmvoPrefs.h"

#include <iterator>

namespace {

struct Meaning
{
    AudioEncoding::Format format;
    bool highQuality;
    const char *name;
};

// By value; the last one also stands for every value out of range.
constexpr Meaning kMeanings[] = {
    {AudioEncoding::Format::Wav, false, "wav"},
    {AudioEncoding::Format::Mp3, false, "mp3"},
    {AudioEncoding::Format::Wav, true, "wav-hq"},
    {AudioEncoding::Format::Mp3, true, "mp3-hq"},
};
// Also decides the fallback in of(): a row added at the end becomes the meaning of values out of
// range.
constexpr int kCount = int(std::size(kMeanings));

} // namespace

AudioEncoding AudioEncoding::of(int value)
{
    // Both -1 and 4 become 3.
    return AudioEncoding(value >= 0 && value < kCount ? value : kCount - 1);
}

AudioEncoding AudioEncoding::current()
{
    return of(OmvoPrefs::getIntForKey(OmvoPrefs::kAudioEncoding));
}

std::optional<AudioEncoding> AudioEncoding::named(QStringView name)
{
    for (int value = 0; value < kCount; ++value) {
        // The comparison is exact, so "MP3" finds nothing.
        if (name == QLatin1String(kMeanings[value].name))
            return AudioEncoding(value);
    }
    return std::nullopt;
}

AudioEncoding::Format AudioEncoding::format() const
{
    return kMeanings[mValue].format;
}

bool AudioEncoding::isHighQuality() const
{
    return kMeanings[mValue].highQuality;
}

QString AudioEncoding::extension() const
{
    return format() == Format::Wav ? QStringLiteral("wav") : QStringLiteral("mp3");
}

QString AudioEncoding::name() const
{
    return QLatin1String(kMeanings[mValue].name);
}

bool AudioEncoding::allowsRecAndUpload() const
{
    return format() == Format::Mp3 && !isHighQuality();
}
