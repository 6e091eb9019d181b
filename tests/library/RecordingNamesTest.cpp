/*
 * Checks how a take gets its file name. lowestFreeNumber() finds a counter from the listed paths
 * alone, outputPath() builds a name from the date or from such a counter and moves on while the
 * name is listed or on disk, and withExtension() completes a name for saving. The recordings list
 * and the time are passed in, so the tests share no state and need no clock.
 */
#include "RecordingNames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using RecordingNames::lowestFreeNumber;

TEST(RecordingNames, CounterIsTheLowestNumberNoListedNameUses)
{
    struct Case
    {
        const char *what;
        QStringList paths;
        int expected;
    };
    // A path blocks a number only if its file name is the prefix, a number and then a dot. In the
    // white space row "  vm 0" reads as 0 and "vm +1" as 1, which leaves 2. A date name does
    // parse, but the search starts at 0, so it leaves the low numbers free.
    const Case cases[] = {
        {"empty recordings list", {}, 0},
        {"0, 1 and 2 taken", {"/r/vm0.mp3", "/r/vm1.mp3", "/r/vm2.wav"}, 3},
        {"a gap at 0", {"/r/vm1.mp3", "/r/vm2.mp3"}, 0},
        {"a gap at 1", {"/r/vm0.mp3", "/r/vm2.mp3"}, 1},
        {"letter case of the prefix is ignored", {"/r/VM0.mp3", "/r/Vm1.wav"}, 2},
        {"one number with two extensions",
         {"/r/vm0.mp3", "/r/vm1.mp3", "/r/vm2.mp3", "/r/vm3.mp3", "/r/vm3.wav"},
         4},
        {"negative numbers block nothing", {"/r/vm-1.mp3"}, 0},
        {"names in any folder count", {"/elsewhere/deep/vm0.aiff"}, 1},
        {"white space before the prefix and the number", {"/r/  vm 0.mp3", "/r/vm +1.mp3"}, 2},
        {"no dot after the number", {"/r/vm0", "/r/vm1x.mp3"}, 0},
        {"another prefix", {"/r/take0.mp3", "/r/v0.mp3"}, 0},
        {"date-form names are huge numbers", {"/r/vm20071231235959.mp3"}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lowestFreeNumber(c.paths, QStringLiteral("vm")), c.expected) << c.what;
}

TEST(RecordingNames, OutputPathByFormat)
{
    const QDateTime when(QDate(2007, 12, 31), QTime(23, 59, 59));
    // Format 0 writes the time as year, month, day, hour, minute and second without separators;
    // encoding 1 gives mp3.
    EXPECT_EQ(RecordingNames::outputPath("/r", "vm", 0, AudioEncoding::of(1), when, {}),
              QStringLiteral("/r/vm20071231235959.mp3"));
    // Format 1 uses the counter: vm0.wav is listed, so the next name is vm1.
    EXPECT_EQ(RecordingNames::outputPath("/r", "vm", 1, AudioEncoding::of(0), when, {"/r/vm0.wav"}),
              QStringLiteral("/r/vm1.wav"));
    // The folder is used as stored: no separator is added or removed beyond one slash.
    EXPECT_EQ(RecordingNames::outputPath("/r/", "", 7, AudioEncoding::of(2), when, {}),
              QStringLiteral("/r//0.wav"));
}

// A new take never takes the name of a file that is there, listed or not: a file of the user's,
// or a take of the same second.
TEST(RecordingNames, OutputPathSkipsNamesThatFilesHave)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const QDateTime when(QDate(2007, 12, 31), QTime(23, 59, 59));
    // ASSERT_TRUE returns from the function it stands in and needs one that returns void, so a
    // failure here leaves the lambda but not the test.
    const auto touch = [&](const QString &name) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString byDate = folder + QStringLiteral("/vm20071231235959");
    touch(QStringLiteral("vm20071231235959.mp3"));
    // The first name that collides gets -2; there is no -1.
    EXPECT_EQ(RecordingNames::outputPath(folder, "vm", 0, AudioEncoding::of(1), when, {}),
              byDate + QStringLiteral("-2.mp3"));
    touch(QStringLiteral("vm20071231235959-2.mp3"));
    // -2 is now on disk and -3 is only listed, so the search has to pass both and ends at -4.
    EXPECT_EQ(RecordingNames::outputPath(folder, "vm", 0, AudioEncoding::of(1), when,
                                         {byDate + QStringLiteral("-3.mp3")}),
              byDate + QStringLiteral("-4.mp3"))
        << "a listed name counts as taken too";
    // Another extension does not collide.
    EXPECT_EQ(RecordingNames::outputPath(folder, "vm", 0, AudioEncoding::of(0), when, {}),
              byDate + QStringLiteral(".wav"));

    touch(QStringLiteral("vm0.wav"));
    touch(QStringLiteral("vm2.wav"));
    // The counter looks at disk and list together: 0 and 2 are files, 1 is only listed, so 3 is
    // the first free number.
    EXPECT_EQ(RecordingNames::outputPath(folder, "vm", 1, AudioEncoding::of(0), when,
                                         {folder + QStringLiteral("/vm1.wav")}),
              folder + QStringLiteral("/vm3.wav"));
}

TEST(RecordingNames, SaveAsAddsTheExtensionUnlessItIsExactlyThere)
{
    EXPECT_EQ(RecordingNames::withExtension("/a/memo", "mp3"), QStringLiteral("/a/memo.mp3"));
    EXPECT_EQ(RecordingNames::withExtension("/a/memo.mp3", "mp3"), QStringLiteral("/a/memo.mp3"));
    // The comparison respects letter case, so .MP3 does not count as mp3 and the extension is
    // added after it.
    EXPECT_EQ(RecordingNames::withExtension("/a/memo.MP3", "mp3"),
              QStringLiteral("/a/memo.MP3.mp3"));
    EXPECT_EQ(RecordingNames::withExtension("/a/memo.wav", "mp3"),
              QStringLiteral("/a/memo.wav.mp3"));
}

} // namespace
