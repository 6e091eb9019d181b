// The waveform picture of a recording: a tone is a flat band, silence a flat line, a tone that
// stops drops to the line where it stops; audio that does not decode gives no picture.
#include "Waveform.h"
#include "TestEnvironment.h"
#include "TestMp3.h"
#include "UniqueFd.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <fcntl.h>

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
