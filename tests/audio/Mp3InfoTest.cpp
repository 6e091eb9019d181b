/*
 * Checks the length that GetMp3FileDuration reports, first for MP3 files made here and then for
 * files without usable audio. In the first test a tone goes into a capture file, through a
 * built-in encoder, and is then both decoded by decodeMp3 and measured, so a fixture of the wrong
 * length is told apart from a wrong measurement. The second test also captures the output streams,
 * because what is printed matters there as much as the result of 0.
 */
#include "Mp3Info.h"
#include "AudioTestFiles.h"
#include "Encoders.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace AudioTestFiles;

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

// Whole seconds, truncated: the MP3 of a 10.75 s take decodes to about 10.9 s with LAME's delay
// and padding, and measures 10.
TEST(Mp3InfoTest, measuresWholeSecondsOfDecodedAudio)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("duration"));
    const struct
    {
        double seconds;
        int (*encode)(const char *, const char *);
        unsigned int expected;
    } cases[] = {
        {10.75, encode_file_to_mp3, 10},
        {3.5, encode_file_to_mp3_hq, 3},
        {0.5, encode_file_to_mp3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        writeCaptureFile(folder + "/take.aiff",
                         sine(static_cast<size_t>(c.seconds * 44100), 44100, 300, 8000), 44100);
        ASSERT_EQ(c.encode(encoded(folder + "/take.aiff").constData(),
                           encoded(folder + "/take.mp3").constData()),
                  0);
        const DecodedMp3 mp3 = decodeMp3(folder + "/take.mp3");
        ASSERT_GT(mp3.rate, 0);
        // The integer division drops the fraction: about 10.9 s at 11025 Hz is some 120000
        // samples, which gives 10.
        ASSERT_EQ(static_cast<unsigned int>(mp3.samples.size() / mp3.rate), c.expected)
            << "the fixture should decode to " << c.expected << " s and a fraction";
        EXPECT_EQ(GetMp3FileDuration(encoded(folder + "/take.mp3").constData()), c.expected);
    }
}

TEST(Mp3InfoTest, unreadableFilesMeasureZero)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("bad"));
    TestEnvironment::writeFile(folder + "/empty.mp3", {});
    TestEnvironment::writeFile(folder + "/garbage.mp3", QByteArray(100000, '\x5a'));
    // Frame headers, each followed by what no frame holds.
    QByteArray broken;
    // The length of 4 is given because the header ends in a zero byte, where a plain C string
    // would stop. The filler changes from one piece to the next, as i * 37 wraps at 256: 0, 37, 74
    // and so on, with 3 for i = 7.
    for (int i = 0; i < 200; ++i)
        broken += QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(300, char(i * 37));
    TestEnvironment::writeFile(folder + "/broken.mp3", broken);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetMp3FileDuration(encoded(folder + "/broken.mp3").constData()), 0u);
    // Ends the stderr capture after the broken file alone, while stdout stays captured for all
    // four calls.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing of LAME's complaints";
    EXPECT_EQ(GetMp3FileDuration(encoded(folder + "/empty.mp3").constData()), 0u);
    EXPECT_EQ(GetMp3FileDuration(encoded(folder + "/garbage.mp3").constData()), 0u);
    EXPECT_EQ(GetMp3FileDuration(encoded(folder + "/missing.mp3").constData()), 0u);
    // The exact match also shows that the other three files printed nothing to stdout: only a file
    // that cannot be opened is reported.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "failed to open " + (folder + "/missing.mp3").toStdString() + "\n");
}
