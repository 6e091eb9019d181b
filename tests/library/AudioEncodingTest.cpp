/*
 * Checks that a stored number maps to one encoding with fixed properties, and that the current
 * encoding is read from the settings. A table drives the first test through of() and named(); the
 * second changes the setting and compares current() with of().
 */
#include "AudioEncoding.h"
#include "OmvoPrefs.h"

#include <gtest/gtest.h>

namespace {

using Format = AudioEncoding::Format;

struct EncodingCase
{
    // The number as found in the settings; "value" is what it counts as, so 4 and -1 both become
    // 3.
    int stored;
    int value;
    Format format;
    bool highQuality;
    const char *extension;
    const char *name;
    bool allowsRecAndUpload;
};

// The four encodings, and stored values out of range, which act as high-quality MP3.
const EncodingCase kCases[] = {
    {0, 0, Format::Wav, false, "wav", "wav", false},
    {1, 1, Format::Mp3, false, "mp3", "mp3", true},
    {2, 2, Format::Wav, true, "wav", "wav-hq", false},
    {3, 3, Format::Mp3, true, "mp3", "mp3-hq", false},
    {4, 3, Format::Mp3, true, "mp3", "mp3-hq", false},
    {-1, 3, Format::Mp3, true, "mp3", "mp3-hq", false},
};

TEST(AudioEncoding, EachStoredValueHasOneMeaning)
{
    for (const EncodingCase &c : kCases) {
        SCOPED_TRACE(c.stored);
        const AudioEncoding encoding = AudioEncoding::of(c.stored);
        EXPECT_EQ(encoding.value(), c.value);
        EXPECT_EQ(encoding.format(), c.format);
        EXPECT_EQ(encoding.isHighQuality(), c.highQuality);
        EXPECT_EQ(encoding.extension(), QLatin1String(c.extension));
        EXPECT_EQ(encoding.name(), QLatin1String(c.name));
        EXPECT_EQ(encoding.allowsRecAndUpload(), c.allowsRecAndUpload);
        // The way back from the name gives the normalized encoding: stored 4 has the name
        // "mp3-hq", which yields 3.
        EXPECT_EQ(AudioEncoding::named(QString::fromLatin1(c.name)), encoding);
    }
    // Names match in exact case, and a number is not a name.
    EXPECT_EQ(AudioEncoding::named(u"MP3"), std::nullopt);
    EXPECT_EQ(AudioEncoding::named(u"3"), std::nullopt);
    EXPECT_EQ(AudioEncoding::named(u""), std::nullopt);
}

TEST(AudioEncoding, CurrentFollowsTheSetting)
{
    OmvoPrefs::prefs().clear();
    EXPECT_EQ(AudioEncoding::current(), AudioEncoding::of(1)) << "the default";
    OmvoPrefs::setInt(2, OmvoPrefs::kAudioEncoding);
    EXPECT_EQ(AudioEncoding::current(), AudioEncoding::of(2));
    // An out-of-range setting is accepted when stored and read as 3.
    OmvoPrefs::setInt(9, OmvoPrefs::kAudioEncoding);
    EXPECT_EQ(AudioEncoding::current(), AudioEncoding::of(3));
}

} // namespace
