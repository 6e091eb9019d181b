// The waveform picture of a recording: a tone is a flat band, silence a flat line, a tone that
// stops drops to the line where it stops; audio that does not decode gives no picture.
#include "Waveform.h"
#include "TestEnvironment.h"
#include "TestMp3.h"
#include "UniqueFd.h"
#include "WaveformProcess.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <fcntl.h>
#include <sndfile.h>

#include <gmock/gmock.h>

#include <algorithm>

namespace {

// The height of each bar in the picture, measured down the middle of its column: the run of
// pixels of another colour than the background's at the picture's top left corner.
std::vector<int> barHeights(const QImage &picture)
{
    const QRgb background = picture.pixel(0, 0);
    std::vector<int> heights;
    int column = 0;
    while (column < picture.width()) {
        int x = column;
        while (x < picture.width() && picture.pixel(x, picture.height() / 2) == background)
            ++x;
        if (x == picture.width())
            break;
        int end = x;
        while (end < picture.width() && picture.pixel(end, picture.height() / 2) != background)
            ++end;
        const int middle = (x + end) / 2;
        int height = 0;
        for (int y = 0; y < picture.height(); ++y)
            height += picture.pixel(middle, y) != background;
        heights.push_back(height);
        column = end;
    }
    return heights;
}

// The file for reading; invalid when it is missing.
UniqueFd opened(const QString &path)
{
    return UniqueFd(::open(QFile::encodeName(path).constData(), O_RDONLY));
}

std::vector<float> concatenated(std::vector<float> first, const std::vector<float> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

TEST(WaveformTest, TheShapeFollowsTheLoudness)
{
    const struct
    {
        const char *name;
        std::vector<float> samples;
        // How high the bars of the first and the second half stand, as parts of the tallest.
        float firstHalf;
        float secondHalf;
    } cases[] = {
        {"a tone", TestMp3::tone(5, 0.5f), 1, 1},
        {"a quiet tone", TestMp3::tone(5, 0.02f), 1, 1},
        {"silence", TestMp3::tone(5, 0), 0, 0},
        {"a tone, then silence", concatenated(TestMp3::tone(3, 0.5f), TestMp3::tone(3, 0)), 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = TestEnvironment::makeFolder(QString::fromLatin1(c.name));
        const QString audio =
            TestEnvironment::writeFile(folder + "/sound.mp3", TestMp3::encode(c.samples));
        const auto waveform = Waveform::ofAudioFile(opened(audio).get());
        ASSERT_TRUE(waveform);
        ASSERT_EQ(waveform->bars().size(), std::size_t(Waveform::kBars));

        const QString picturePath = folder + "/waveform.png";
        UniqueFd pictureFile(
            ::open(QFile::encodeName(picturePath).constData(), O_WRONLY | O_CREAT, 0644));
        ASSERT_TRUE(waveform->savePng(pictureFile.get()));
        pictureFile.close();
        const QImage picture(picturePath);
        ASSERT_EQ(picture.size(), QSize(Waveform::kWidth, Waveform::kHeight));
        const std::vector<int> heights = barHeights(picture);
        ASSERT_EQ(heights.size(), std::size_t(Waveform::kBars));
        const int tallest = *std::max_element(heights.begin(), heights.end());
        // A band fills most of the picture's height, evenly up to what the encoding changes; a
        // line is a few pixels high.
        const std::size_t half = heights.size() / 2;
        for (std::size_t bar = 0; bar < heights.size(); ++bar) {
            // The bar where a tone stops may take some of both.
            if (c.firstHalf != c.secondHalf && bar + 1 >= half && bar <= half + 1)
                continue;
            if ((bar < half ? c.firstHalf : c.secondHalf) > 0) {
                EXPECT_GT(heights[bar], Waveform::kHeight / 2) << "bar " << bar;
                EXPECT_GE(heights[bar], tallest * 94 / 100) << "bar " << bar;
            } else {
                EXPECT_LE(heights[bar], 8) << "bar " << bar;
            }
        }
    }
}

TEST(WaveformTest, AudioThatDoesNotDecodeHasNoWaveform)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("undecodable"));
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not audio at all")}) {
        const QString path = TestEnvironment::writeFile(folder + "/sound.mp3", bytes);
        EXPECT_FALSE(Waveform::ofAudioFile(opened(path).get())) << bytes.constData();
    }
    EXPECT_FALSE(Waveform::ofAudioFile(opened(folder + "/missing.mp3").get()));
}

TEST(WaveformTest, OnlyAsMuchIsDecodedAsTheRecordingSaysItLasts)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("long"));
    const QString audio = folder + "/sound.mp3";
    TestEnvironment::writeFile(
        audio, TestMp3::encode(concatenated(TestMp3::tone(2, 0.5f), TestMp3::tone(20, 0))));
    const auto said = Waveform::ofAudioFile(opened(audio).get(), 2);
    const auto whole = Waveform::ofAudioFile(opened(audio).get());
    ASSERT_TRUE(said && whole);
    // Two seconds of tone fill the picture of two seconds; of all 22, an eleventh of it.
    EXPECT_GT(said->bars().back(), 0.5f);
    EXPECT_LT(whole->bars().back(), 0.1f);
}

TEST(WaveformTest, SoundOfAnotherKindThanMp3HasNoWaveform)
{
    // A FLAC decodes well, and may hold thousands of hours in a few megabytes.
    const QString path = TestEnvironment::makeFolder(QStringLiteral("flac")) + "/sound.mp3";
    SF_INFO info{};
    info.samplerate = TestMp3::kRate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    const std::vector<float> samples = TestMp3::tone(1, 0.5f);
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(sf_writef_float(file, samples.data(), sf_count_t(samples.size())),
              sf_count_t(samples.size()));
    sf_close(file);
    EXPECT_FALSE(Waveform::ofAudioFile(opened(path).get()));
}

TEST(WaveformTest, TheDecoderRunsAsAProcessWithinItsLimits)
{
    const QString path = TestEnvironment::makeFolder(QStringLiteral("child")) + "/sound.mp3";
    TestEnvironment::writeFile(
        path, TestMp3::encode(concatenated(TestMp3::tone(3, 0.5f), TestMp3::tone(3, 0))));
    std::atomic<pid_t> running{0};
    const auto drawn =
        WaveformProcess::draw(KWIBBEL_SERVER_PROGRAM, opened(path).get(), 10, {}, running);
    const auto here = Waveform::ofAudioFile(opened(path).get(), 10);
    ASSERT_TRUE(drawn && here);
    EXPECT_EQ(drawn->bars().size(), here->bars().size());
    for (std::size_t i = 0; i < here->bars().size(); ++i)
        EXPECT_NEAR(drawn->bars()[i], here->bars()[i], 1e-5) << i;
    EXPECT_EQ(running, 0);
    // With too little memory for the decoder the process fails, and so does the picture.
    EXPECT_FALSE(WaveformProcess::draw(KWIBBEL_SERVER_PROGRAM, opened(path).get(), 10,
                                       {std::chrono::seconds(5), 4 * 1024 * 1024}, running));
}
