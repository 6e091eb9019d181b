// Encoding while the capture file grows gives the very file the MP3 encoders make of the
// finished capture file, and any trouble on the way is reported instead of a damaged file.
#include "LiveMp3Encoder.h"
#include "AiffCaptureFile.h"
#include "Encoders.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace {

using Quality = LameEncoder::Quality;

// Speech-like enough for LAME's choices to vary: a tone that swells and fades, and noise.
std::vector<float> varied(size_t frames, double rate)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // The peak stays within 0.4 + 0.05 = 0.45, well inside full scale, so nothing clips.
        samples[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 3 * t) *
                                        std::sin(2 * M_PI * (300 + 200 * std::sin(t)) * t)) +
                     noise(random);
    }
    return samples;
}

// Makes the reference: the same capture file encoded in one go, by the function that matches the
// live encoder's quality.
int encodeWhole(Quality quality, const QString &input, const QString &output)
{
    const QByteArray in = QFile::encodeName(input);
    const QByteArray out = QFile::encodeName(output);
    return quality == Quality::Normal ? encode_file_to_mp3(in.constData(), out.constData())
                                      : encode_file_to_mp3_hq(in.constData(), out.constData());
}

struct TakeCase
{
    const char *name;
    Quality quality;
    uint32_t rate;
    size_t frames;
};

// The frame counts choose the path through the test. 3 * 32768 + 1000 gives three full buffers and
// a tail of 1000; 2 * 32768 ends exactly on a buffer, with a tail of 0; 1000 and 0 never fill a
// buffer, so the loop is skipped and all the work falls to finish().
const TakeCase kTakes[] = {
    {"normal", Quality::Normal, 44100, 3 * 32768 + 1000},
    {"high", Quality::High, 44100, 3 * 32768 + 1000},
    {"high_from_48000", Quality::High, 48000, 2 * 32768 + 5},
    {"normal_from_22050", Quality::Normal, 22050, 2 * 32768},
    {"shorter_than_a_buffer", Quality::High, 44100, 1000},
    {"empty", Quality::Normal, 44100, 0},
};

void PrintTo(const TakeCase &take, std::ostream *out)
{
    *out << take.name;
}

class LiveTakeTest : public testing::TestWithParam<TakeCase>
{
};

} // namespace

// Capture appends 32768 frames at a time; each block is encoded as it is written, the
// encoder's remainder by finish().
TEST_P(LiveTakeTest, makesTheFileOfTheWholeFileEncoder)
{
    const TakeCase &take = GetParam();
    const QString folder = TestEnvironment::makeFolder(QString::fromUtf8(take.name));
    const QString capturePath = folder + "/_temporary.aiff";
    constexpr size_t kBuffer = 32768;
    std::vector<float> samples = varied(take.frames, take.rate);

    const auto live = std::make_shared<LiveMp3Encoder>(take.quality);
    AiffCaptureFile capture(0, {live});
    ASSERT_EQ(capture.create(QFile::encodeName(capturePath), take.rate, kBuffer), 0);
    size_t written = 0;
    while (take.frames - written >= kBuffer) {
        ASSERT_EQ(capture.write(samples.data() + written, kBuffer), 0);
        written += kBuffer;
        EXPECT_EQ(live->framesEncoded(), written) << "encoded as it is written";
    }
    ASSERT_EQ(capture.write(samples.data() + written, take.frames - written), 0);
    ASSERT_EQ(capture.close(), 0);

    QString why;
    ASSERT_TRUE(live->finish(QFile::encodeName(folder + "/live.mp3"), &why)) << why.toStdString();
    EXPECT_EQ(live->framesEncoded(), take.frames);
    ASSERT_EQ(encodeWhole(take.quality, capturePath, folder + "/whole.mp3"), 0);
    const QByteArray whole = TestEnvironment::readFile(folder + "/whole.mp3");
    EXPECT_GT(whole.size(), 0);
    const QByteArray followed = TestEnvironment::readFile(folder + "/live.mp3");
    EXPECT_TRUE(followed == whole) << followed.size() << " bytes against " << whole.size();
}

INSTANTIATE_TEST_SUITE_P(Takes, LiveTakeTest, testing::ValuesIn(kTakes),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Each failure makes finish() say why and leaves the output to the whole-file encoder.
TEST(LiveMp3EncoderTest, reportsWhatGoesWrong)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("failures"));
    const QString capturePath = folder + "/_temporary.aiff";
    std::vector<float> samples = varied(40000, 44100);

    struct Case
    {
        const char *name;
        bool closed; // the capture ended before finish()
        QString output;
        const char *why;
    } cases[] = {
        {"a folder that does not exist", true, folder + "/gone/take.mp3", "opening the MP3 file"},
        {"a capture still running", false, folder + "/take.mp3", "the capture has not ended"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto live = std::make_shared<LiveMp3Encoder>(Quality::High);
        AiffCaptureFile capture(0, {live});
        ASSERT_EQ(capture.create(QFile::encodeName(capturePath), 44100, samples.size()), 0);
        std::vector<float> copy = samples;
        ASSERT_EQ(capture.write(copy.data(), copy.size()), 0);
        if (c.closed) {
            ASSERT_EQ(capture.close(), 0);
        }
        QString why;
        EXPECT_FALSE(live->finish(QFile::encodeName(c.output), &why));
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
        EXPECT_FALSE(QFile::exists(folder + "/take.mp3"));
    }
}

// A capture file that cannot be written (a full disk) loses its own copy only: the encoder has
// every sample, and the recording is whole.
TEST(LiveMp3EncoderTest, aFailedWriteOfTheCaptureFileLosesNothingOfTheRecording)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("fullDisk"));
    std::vector<float> samples = varied(40000, 44100);
    const auto live = std::make_shared<LiveMp3Encoder>(Quality::Normal);
    {
        AiffCaptureFile capture(0, {live});
        ASSERT_EQ(capture.create("/dev/full", 44100, samples.size()), ENOSPC);
        std::vector<float> copy = samples;
        EXPECT_EQ(capture.write(copy.data(), copy.size()), ENOSPC);
    }
    QString why;
    ASSERT_TRUE(live->finish(QFile::encodeName(folder + "/take.mp3"), &why)) << why.toStdString();
    EXPECT_EQ(live->framesEncoded(), samples.size());
}
