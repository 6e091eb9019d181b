// The four built-in encoders on real capture files, read back with libsndfile and LAME's decoder.
#include "Encoders.h"
#include "AudioTestFiles.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gmock/gmock.h>
#include <sndfile.h>

#include <cmath>

using namespace AudioTestFiles;
using testing::StartsWith;

namespace {

using Encoder = int (*)(const char *, const char *);

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

struct EncoderCase
{
    const char *name;
    Encoder encode;
    int rate;
    bool mp3;
};

const EncoderCase kEncoders[] = {
    {"mp3", encode_file_to_mp3, 11025, true},
    {"mp3_hq", encode_file_to_mp3_hq, 22050, true},
    {"wav", encode_file_to_wav, 11025, false},
    {"wav_hq", encode_file_to_wav_hq, 22050, false},
};

class EncoderTest : public testing::TestWithParam<EncoderCase>
{
protected:
    QString folder = TestEnvironment::makeFolder(QString::fromUtf8(GetParam().name));
    QString input = folder + "/take.aiff";
    QString output = folder + (GetParam().mp3 ? "/take.mp3" : "/take.wav");

    int encode(const QString &from, const QString &to)
    {
        return GetParam().encode(encoded(from).constData(), encoded(to).constData());
    }
};

} // namespace

// A 2 s take at 44100 Hz comes out at the encoder's rate, mono, 16-bit little-endian for WAV,
// with the same length and the same 1 kHz tone.
TEST_P(EncoderTest, encodesAtItsRate)
{
    const EncoderCase &c = GetParam();
    writeCaptureFile(input, sine(2 * 44100, 44100, 1000, 10000), 44100);
    // An existing output is replaced, whether larger or not.
    TestEnvironment::writeFile(output, QByteArray(500000, 'x'));

    ASSERT_EQ(encode(input, output), 0);

    std::vector<int16_t> samples;
    if (c.mp3) {
        const DecodedMp3 mp3 = decodeMp3(output);
        EXPECT_EQ(mp3.rate, c.rate);
        EXPECT_EQ(mp3.channels, 1);
        if (c.rate == 22050) {
            // The average bitrate stays within 24 kbit/s (plus the tag frame).
            EXPECT_LE(QFile(output).size() * 8 / 2, 24000 + 2000);
        }
        // LAME adds its delay and pads the last frame.
        EXPECT_GE(mp3.samples.size(), 2u * c.rate);
        EXPECT_LE(mp3.samples.size(), 2u * c.rate + 3 * 1152);
        samples = mp3.samples;
    } else {
        const SoundFile wav = readWithSndfile(output);
        EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(wav.rate, c.rate);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.samples.size(), 2u * c.rate);
        EXPECT_EQ(QFile(output).size(), 44 + 2 * 2 * c.rate);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(4), "RIFF"); // little-endian
        // Sample by sample the tone, within what the rate conversion may change.
        const auto reference = sine(2 * c.rate, c.rate, 1000, 10000);
        for (size_t i = 1000; i + 1000 < reference.size(); ++i)
            ASSERT_NEAR(wav.samples[i], reference[i], 40) << "sample " << i;
        samples = wav.samples;
    }
    ASSERT_FALSE(samples.empty());
    const auto peak = *std::max_element(samples.begin(), samples.end());
    EXPECT_NEAR(peak, 10000, 800);
}

TEST_P(EncoderTest, takeOfZeroFramesGivesAnEmptyRecording)
{
    writeCaptureFile(input, {}, 44100);
    ASSERT_EQ(encode(input, output), 0);
    if (GetParam().mp3) {
        EXPECT_GT(QFile(output).size(), 0); // the flushed encoder output and the tag
        EXPECT_LE(decodeMp3(output).samples.size(), 3u * 1152);
    } else {
        EXPECT_TRUE(readWithSndfile(output).samples.empty());
        EXPECT_EQ(readWithSndfile(output).rate, GetParam().rate);
    }
}

TEST_P(EncoderTest, missingOutputFolderFails)
{
    writeCaptureFile(input, sine(4410, 44100, 1000, 10000), 44100);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = encode(input, folder + "/missing/take.out");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    if (GetParam().mp3) {
        EXPECT_EQ(result, -81);
        EXPECT_EQ(out, "failed to open infile\n");
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_THAT(errors, StartsWith("Error: creating "));
    }
}

// Inputs that are no capture file give 1 and a diagnostic, never a crash.
TEST_P(EncoderTest, unreadableInputsFail)
{
    QByteArray aiff;
    writeCaptureFile(input, sine(4410, 44100, 1000, 10000), 44100);
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        aiff = file.readAll();
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool exists;
    } inputs[] = {
        {"missing", {}, false},
        {"garbage", QByteArray(10000, 'g'), true},
        {"truncated header", aiff.left(30), true},
        {"empty", {}, true},
    };
    for (const auto &bad : inputs) {
        SCOPED_TRACE(bad.name);
        const QString path = folder + "/bad.aiff";
        QFile::remove(path);
        if (bad.exists)
            TestEnvironment::writeFile(path, bad.bytes);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(encode(path, output), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_THAT(testing::internal::GetCapturedStderr(), StartsWith("Error: opening "));
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderTest, testing::ValuesIn(kEncoders),
                         [](const auto &instance) { return instance.param.name; });

// A take of each "AudioEncoding" value is made by the encoder of its format and rate.
TEST(BuiltInEncoder, EachEncodingHasTheEncoderOfItsFormatAndRate)
{
    const std::pair<int, Encoder> cases[] = {
        {0, encode_file_to_wav},    {1, encode_file_to_mp3},    {2, encode_file_to_wav_hq},
        {3, encode_file_to_mp3_hq}, {7, encode_file_to_mp3_hq},
    };
    for (const auto &[value, encoder] : cases)
        EXPECT_EQ(builtInEncoder(AudioEncoding::of(value)), encoder) << value;
}
