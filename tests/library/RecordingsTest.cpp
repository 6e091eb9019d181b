/*
 * Tests a single recording and the list that manages recordings. A recording takes date and size
 * from its file, carries the values a server gave it, and travels through encode() and decode() as
 * JSON text. The list keeps such texts in the settings, and refresh() brings it in line with the
 * files in the recordings folder. The manager and the settings are shared by the whole process, so
 * the list fixture empties both, sets a folder and collects log lines before each test.
 */
#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// The constructor takes no title, so it is set afterwards. Its quotes, comma and tab need care
// both in JSON and in the settings file.
OmvoRecording uploaded(const QString &path)
{
    OmvoRecording rec(path, QStringLiteral("host.example"), QStringLiteral("42"),
                      QStringLiteral("http://host.example/r/7"));
    rec.setTitle(QStringLiteral("My \"take\", with\ttab"));
    return rec;
}

TEST(Recording, FileAttributesComeFromTheFileItself)
{
    const QString path =
        TestEnvironment::writeFile(TestEnvironment::root() + "/attr/a.mp3", QByteArray(1234, 'x'));
    const OmvoRecording rec(path);
    EXPECT_EQ(rec.fpath(), path);
    ASSERT_TRUE(rec.fileDate().has_value());
    // The file was written just now; a minute either way allows for a slow machine and for coarse
    // file times.
    EXPECT_LE(qAbs(rec.fileDate()->secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(rec.fsize(), QStringLiteral("1234"));
    // Each of these is an optional, so the expression asks whether a value is present; an empty
    // but present text would make it fail.
    EXPECT_FALSE(rec.flink() || rec.furl() || rec.fUID() || rec.ftitle());

    const OmvoRecording missing(TestEnvironment::root() + "/attr/none.mp3");
    EXPECT_FALSE(missing.fileDate().has_value());
    EXPECT_EQ(missing.fileSize(), 0);
    EXPECT_FALSE(missing.fdate().has_value());
}

TEST(Recording, AttributesOfALinkAreTheLinksOwn)
{
    const QString target = TestEnvironment::writeFile(TestEnvironment::root() + "/link/big.wav",
                                                      QByteArray(5000, 'x'));
    const QString link = TestEnvironment::root() + "/link/small.wav";
    ASSERT_TRUE(QFile::link(target, link));
    // The size of a link depends on the path it holds, so the test only rules out the 5000 bytes
    // of the target.
    EXPECT_NE(OmvoRecording(link).fileSize(), 5000);
}

TEST(Recording, ServerValuesAreSetAndClearedTogether)
{
    OmvoRecording rec = uploaded(QStringLiteral("/x.mp3"));
    EXPECT_EQ(rec.flink(), QStringLiteral("http://host.example/r/7"));
    rec.setUrl(QStringLiteral("h2"), QStringLiteral("43"), QStringLiteral("l2"));
    EXPECT_EQ(rec.furl(), QStringLiteral("h2"));
    EXPECT_FALSE(rec.ftitle().has_value()) << "a new link drops the old title";
    rec.setTitle(QStringLiteral("t"));
    rec.clearLink();
    EXPECT_FALSE(rec.flink() || rec.furl() || rec.fUID() || rec.ftitle());
}

TEST(Recording, DateIsShownInLocalTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    // TZ applies to the whole process, and tzset() makes the C library take up the new value. The
    // old value is put back below so that later tests see their own zone.
    qputenv("TZ", "Europe/Amsterdam");
    tzset();
    OmvoRecording rec =
        OmvoRecording::decode(R"({"fpath":"/a.mp3","fdate":"2007-03-05T08:07:00.000Z","fsize":1})")
            .
            operator*();
    // Amsterdam is one hour ahead of UTC in early March, before summer time starts, so 08:07 is
    // shown as 09:07.
    EXPECT_EQ(rec.fdate(), QStringLiteral("05.03.2007 09:07"));
    qputenv("TZ", oldTz);
    tzset();
}

TEST(Recording, StoredFormKeepsEveryValueItsKindAndItsOrder)
{
    const QString path = TestEnvironment::writeFile(
        TestEnvironment::root() + QStringLiteral("/form/ünï \"q\".mp3"), "abc");
    // A title as a server may send it: a pair of surrogates, a lone one (no UTF-8 form, once
    // lost at each save), a control character, quotes and a backslash.
    OmvoRecording oddTitle = uploaded(path);
    oddTitle.setTitle(QString::fromUtf16(u"\U0001F3A4 \xDE00 \x001F \"\\ \xD83C"));
    // In order: a file without server values, one with all of them, a file that does not exist and
    // so has no date, and the odd title.
    const OmvoRecording cases[] = {OmvoRecording(path), uploaded(path),
                                   OmvoRecording(QStringLiteral("/gone.wav")), oddTitle};
    for (const OmvoRecording &rec : cases) {
        const QByteArray stored = rec.encode();
        SCOPED_TRACE(stored.toStdString());
        const OmvoRecordingPtr back = OmvoRecording::decode(stored);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, rec);
        const char *keys[] = {"\"fpath\"", "\"fdate\"", "\"fsize\"", "\"furl\"",
                              "\"fUID\"",  "\"flink\"", "\"ftitle\""};
        // Each key must stand further on than the one before. A missing key gives -1, which is
        // never greater than last, so it fails as well. Quotes inside values are escaped, so a
        // quoted key name is found only where the key is.
        qsizetype last = -1;
        for (const char *key : keys) {
            const qsizetype at = stored.indexOf(key);
            EXPECT_GT(at, last) << key;
            last = at;
        }
    }
    // An absent value is written as null and not left out, which is why the loop above finds all
    // seven keys in each case.
    EXPECT_TRUE(OmvoRecording(QStringLiteral("/gone.wav")).encode().contains("\"flink\":null"));
}

TEST(Recording, ValuesOfTheWrongKindDoNotDecode)
{
    // The path has to be there and be text, a date has to parse, and the size has to be a whole
    // number: 1.5 fails, and so does 4294967296, which is 2 to the power of 32 and one more than
    // 32 bits can hold.
    const char *cases[] = {
        "",
        "[]",
        "{\"fdate\":null,\"fsize\":1}",
        "{\"fpath\":7,\"fsize\":1}",
        "{\"fpath\":\"/a\",\"fdate\":\"yesterday\",\"fsize\":1}",
        "{\"fpath\":\"/a\",\"fsize\":\"12\"}",
        "{\"fpath\":\"/a\",\"fsize\":1.5}",
        "{\"fpath\":\"/a\",\"fsize\":4294967296}",
        "{\"fpath\":\"/a\",\"fsize\":1,\"flink\":3}",
    };
    for (const char *json : cases) {
        QString error;
        EXPECT_FALSE(OmvoRecording::decode(json, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
}

class RecordingsListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        mFolder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
        OmvoPrefs::setString(mFolder, OmvoPrefs::kRecordedFilesLocation);
        // The manager outlives the fixture, so recordings left by the previous test are dropped
        // here.
        recordings().clear();
        Log::setSink([this](Log::Level, const QString &line) { mLog.append(line); });
    }
    void TearDown() override { Log::setSink(nullptr); }

    static OmvoRecordingsManager &recordings() { return OmvoRecordingsManager::sharedInstance(); }

    QString file(const QString &relative, const QByteArray &data = "data")
    {
        return TestEnvironment::writeFile(mFolder + QLatin1Char('/') + relative, data);
    }

    QStringList listedPaths() const { return recordings().paths(); }

    QString mFolder;
    QStringList mLog;
};

TEST_F(RecordingsListTest, FolderScanTakesMp3AndWavAtAnyDepthOnly)
{
    const QString top = file("a.mp3");
    const QString deep = file("sub/deeper/b.wav");
    file("c.MP3");
    file("d.aiff");
    file("_temporary.aiff");
    file("e.mp3.txt");
    // A folder whose name ends in .mp3 must not be listed as a recording.
    QDir(mFolder).mkpath(QStringLiteral("folder.mp3"));

    recordings().refresh();
    QStringList paths = listedPaths();
    // The order in which a scan meets files is not fixed, so the paths are sorted before
    // comparing.
    paths.sort();
    // The extra parentheses keep the comma in the braces from being read as one between macro
    // arguments.
    EXPECT_EQ(paths, (QStringList{top, deep}));
}

TEST_F(RecordingsListTest, MissingOrUnreadableFolderAddsNothing)
{
    OmvoPrefs::setString(mFolder + QStringLiteral("/absent"), OmvoPrefs::kRecordedFilesLocation);
    recordings().refresh();
    EXPECT_EQ(recordings().size(), 0);

    // An empty setting is no folder at all, not the working folder.
    const QString here = QDir::currentPath();
    // With the recordings folder as working folder, an empty path taken as relative would find
    // stray.mp3 and the size would be 1.
    ASSERT_TRUE(QDir::setCurrent(mFolder));
    file("stray.mp3");
    OmvoPrefs::setString(QString(), OmvoPrefs::kRecordedFilesLocation);
    recordings().refresh();
    QDir::setCurrent(here);
    EXPECT_EQ(recordings().size(), 0);
}

TEST_F(RecordingsListTest, RefreshKeepsServerCopiesOfDeletedFilesAndForgetsLocalOnes)
{
    const QString local = file("local.mp3");
    const QString shared = file("shared.mp3");
    recordings().refresh();
    qsizetype index = -1;
    // The index is needed because the order of scanned files is not fixed; without a match it
    // would stay at -1, so the test stops here.
    ASSERT_TRUE(recordings().containFile(shared, &index));
    recordings().recordingAtIndex(index)->setUrl("h", "1", "http://h/1");
    // The link has to be in the stored list before the refresh, as it is the reason to keep the
    // record once the file is gone.
    recordings().saveToPref();

    QFile::remove(local);
    QFile::remove(shared);
    recordings().refresh();
    // Both files are deleted, but only the recording with a link stays; the other has nothing left
    // to point to.
    ASSERT_EQ(listedPaths(), QStringList{shared});
    EXPECT_FALSE(recordings().recordingAtIndex(0)->fileDate().has_value());

    // Saved again without a date; the file comes back and gets its date and size again.
    recordings().saveToPref();
    file("shared.mp3", "longer data");
    recordings().refresh();
    ASSERT_EQ(listedPaths(), QStringList{shared});
    EXPECT_TRUE(recordings().recordingAtIndex(0)->fileDate().has_value());
    // The new contents are 11 bytes long where the first file had 4, so the size was read again
    // while the link was kept.
    EXPECT_EQ(recordings().recordingAtIndex(0)->fileSize(), 11);
    EXPECT_EQ(recordings().recordingAtIndex(0)->flink(), QStringLiteral("http://h/1"));
}

TEST_F(RecordingsListTest, StoredRecordsComeFirstInStoredOrderThenNewFiles)
{
    const QString b = file("b.mp3");
    const QString a = file("a.mp3");
    // b is added before a, so the stored order differs from the order by name and a sorted result
    // would be noticed.
    recordings().addRecording(std::make_shared<OmvoRecording>(b));
    recordings().addRecording(std::make_shared<OmvoRecording>(a));
    recordings().saveToPref();
    const QString c = file("c.wav");
    recordings().refresh();
    EXPECT_EQ(listedPaths(), (QStringList{b, a, c}));
}

TEST_F(RecordingsListTest, StoredElementThatDoesNotDecodeIsSkippedWithOneLogLine)
{
    const QString a = file("a.mp3");
    const QString b = file("b.mp3");
    // The broken element stands between two good ones, which shows that loading goes on after it
    // and does not stop there.
    OmvoPrefs::setArray({QString::fromUtf8(OmvoRecording(a).encode()), QStringLiteral("{broken"),
                         QString::fromUtf8(OmvoRecording(b).encode())},
                        OmvoPrefs::kListOfRecordings);
    recordings().loadFromPref();
    EXPECT_EQ(listedPaths(), (QStringList{a, b}));
    EXPECT_EQ(mLog.size(), 1) << mLog.join('\n').toStdString();
}

TEST_F(RecordingsListTest, AddingAKnownPathReplacesTheRecordInPlace)
{
    const QString a = file("a.mp3"), b = file("b.mp3"), c = file("c.mp3");
    for (const QString &path : {a, b, c})
        recordings().addRecording(std::make_shared<OmvoRecording>(path));
    auto replacement = std::make_shared<OmvoRecording>(uploaded(b));
    recordings().addRecording(replacement);
    EXPECT_EQ(listedPaths(), (QStringList{a, b, c}));
    // Pointers are compared: the list holds the very object it was given, not the old record with
    // new values.
    EXPECT_EQ(recordings().recordingAtIndex(1), replacement);
}

TEST_F(RecordingsListTest, LookupsStayRightAfterRemovals)
{
    const QString a = file("a.mp3"), b = file("b.mp3"), c = file("c.mp3");
    for (const QString &path : {a, b, c})
        recordings().addRecording(std::make_shared<OmvoRecording>(path));
    recordings().removeRecordingAtIndex(0);
    qsizetype index = -1;
    ASSERT_TRUE(recordings().containFile(c, &index));
    // c was at 2 and moves down to 1 when the first record goes, so a lookup that remembered old
    // positions would be wrong here.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(recordings().containFile(a));

    recordings().addRecording(std::make_shared<OmvoRecording>(a));
    ASSERT_TRUE(recordings().containFile(a, &index));
    // The removed path is treated as new and goes to the end, behind b at 0 and c at 1.
    EXPECT_EQ(index, 2);
}

TEST_F(RecordingsListTest, RemovalIsByIdentityNotByPath)
{
    // The stored list may hold the same path twice; removing one keeps the other.
    const QString a = file("a.mp3");
    const QString stored = QString::fromUtf8(OmvoRecording(a).encode());
    OmvoPrefs::setArray({stored, stored}, OmvoPrefs::kListOfRecordings);
    recordings().loadFromPref();
    ASSERT_EQ(recordings().size(), 2);
    // Holding the pointer keeps the record alive after its removal, so the comparison below cannot
    // meet a new object at the same address.
    const OmvoRecordingPtr second = recordings().recordingAtIndex(1);
    recordings().removeRecording(second.get());
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_NE(recordings().recordingAtIndex(0), second);

    // It has the path of a listed recording but is another object, so removing it must change
    // nothing.
    const OmvoRecording stranger(a);
    recordings().removeRecording(&stranger);
    EXPECT_EQ(recordings().size(), 1);
}

} // namespace
