// The delivery of recordings without any window: real files in a private recordings folder and
// trash, the real clipboard of the offscreen platform, and stand-ins for the mail program and
// the player that record how they were started.
#include "RecordingDelivery.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingsFolderTest.h"
#include "ScriptedDialogs.h"
#include "StandIns.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

class RecordingDeliveryTest : public RecordingsFolderTest
{
protected:
    // The recordings list as a previous run stored it, together with the folder's files.
    static void store(const QList<OmvoRecording> &stored)
    {
        storeRecordings(stored);
        recordings().refresh();
    }

    // Whether the deletion went ahead; nothing when it never answered.
    std::optional<bool> deleteRecordings(const QList<OmvoRecordingPtr> &chosen)
    {
        std::optional<bool> deleted;
        mDelivery.deleteRecordings(chosen, [&deleted](bool yes) { deleted = yes; });
        return deleted;
    }

    static OmvoRecordingPtr find(const QString &path)
    {
        return recordings().containFile(path, nullptr);
    }

    ScriptedDialogs mDialogs;
    RecordingDelivery mDelivery{recordings(), mDialogs};
};

OmvoRecording uploaded(const QString &path)
{
    return OmvoRecording(path, QStringLiteral("h"), QStringLiteral("7"),
                         QStringLiteral("http://h/r/1"));
}

TEST_F(RecordingDeliveryTest, NewTakeNamesComeFromTheRecordingsList)
{
    file("vm0.mp3");
    file("sub/vm2.wav");
    file("other3.wav");
    store({});
    const std::pair<int, QString> extensions[] = {
        {0, QStringLiteral("wav")}, {1, QStringLiteral("mp3")}, {2, QStringLiteral("wav")},
        {3, QStringLiteral("mp3")}, {7, QStringLiteral("mp3")},
    };
    for (const auto &[encoding, extension] : extensions) {
        OmvoPrefs::setInt(encoding, OmvoPrefs::kAudioEncoding);
        EXPECT_EQ(RecordingDelivery::getOutputExtension(), extension) << encoding;
    }
    OmvoPrefs::setInt(2, OmvoPrefs::kAudioEncoding);
    // Names in sub-folders and with any extension count; another prefix does not.
    EXPECT_EQ(mDelivery.createOutputPath(1), mFolder + QStringLiteral("/vm1.wav"));
    // The date name: the prefix and fourteen digits of the local time.
    const QString dated = mDelivery.createOutputPath(0);
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(
                                       QRegularExpression::escape(mFolder) + "/vm[0-9]{14}\\.wav"))
                    .match(dated)
                    .hasMatch())
        << dated.toStdString();
}

TEST_F(RecordingDeliveryTest, LinkTextSpacingOnTheClipboard)
{
    const OmvoRecording rec = uploaded(QStringLiteral("/r/a.mp3"));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Listen: "), QStringLiteral("Listen:  http://h/r/1")},
        {QStringLiteral("Listen:"), QStringLiteral("Listen:http://h/r/1")},
        {QString(), QStringLiteral("http://h/r/1")},
    };
    for (const auto &[text, expected] : cases) {
        OmvoPrefs::setString(text, OmvoPrefs::kLinkPreference);
        EXPECT_EQ(RecordingDelivery::linkText(rec), expected);
    }
    // The default text ends in a space.
    OmvoPrefs::prefs().remove(OmvoPrefs::kLinkPreference);
    EXPECT_TRUE(RecordingDelivery::linkText(rec).endsWith(QStringLiteral(":  http://h/r/1")));

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    RecordingDelivery::copyLinkToClipboard(rec);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), RecordingDelivery::linkText(rec));
}

TEST_F(RecordingDeliveryTest, AttachHandsTheExistingFilesToTheMailProgram)
{
    StandIns standIns;
    standIns.install(QStringLiteral("xdg-email"));
    const QString a = file("a.mp3"), b = file("b.wav");
    const QString gone = mFolder + QStringLiteral("/gone.mp3");
    // In the order given; a file that is gone is logged and left out.
    EXPECT_EQ(RecordingDelivery::attachFiles({b, gone, a}), 0);
    EXPECT_EQ(standIns.arguments(QStringLiteral("xdg-email")),
              (QStringList{"--attach", b, "--attach", a}));
    EXPECT_EQ(mLog.filter(gone).size(), 1) << mLog.join('\n').toStdString();
}

TEST_F(RecordingDeliveryTest, NoMailProgramIsLoggedWithTheCommandsStatus)
{
    StandIns standIns;
    standIns.install(QStringLiteral("xdg-email"), 3);
    EXPECT_EQ(RecordingDelivery::attachFile(file("a.mp3")), 0);
    const QString expected =
        QStringLiteral("attachFiles: cannot find default email application, error 3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return mLog.contains(expected); }, 5000))
        << mLog.join('\n').toStdString();
}

TEST_F(RecordingDeliveryTest, PlayerOpensAnExistingFileOnly)
{
    StandIns standIns;
    standIns.install(QStringLiteral("xdg-open"));
    const QString gone = mFolder + QStringLiteral("/gone.mp3");
    EXPECT_EQ(RecordingDelivery::openInMediaPlayer(gone), ENOENT);
    EXPECT_EQ(mLog.filter(QStringLiteral("openInMediaPlayer: cannot open \"%1\"").arg(gone)).size(),
              1);

    const QString a = file("a.mp3");
    EXPECT_EQ(RecordingDelivery::openInMediaPlayer(a), 0);
    EXPECT_EQ(standIns.arguments(QStringLiteral("xdg-open")), QStringList{a});
}

TEST_F(RecordingDeliveryTest, DeleteMovesFilesToTheTrashAndKeepsServerCopies)
{
    const QString shared = file("shared.mp3");
    const QString local = file("local.mp3");
    const QString kept = file("kept.mp3");
    OmvoRecording titled = uploaded(shared);
    titled.setTitle(QStringLiteral("Monday"));
    store({titled, OmvoRecording(local)});
    const QList<OmvoRecordingPtr> chosen{find(shared), find(local)};

    // "No" changes nothing.
    mDialogs.answers = {false};
    EXPECT_EQ(deleteRecordings(chosen), false);
    EXPECT_EQ(recordings().size(), 3);
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_TRUE(QFile::exists(local));

    mDialogs.answers = {true};
    EXPECT_EQ(deleteRecordings(chosen), true);
    ASSERT_EQ(mDialogs.calls.size(), 2);
    EXPECT_EQ(mDialogs.calls.last().title, QStringLiteral(" "));
    EXPECT_EQ(mDialogs.calls.last().message,
              QStringLiteral("Are you sure you want to delete these files permanently?"));

    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files/");
    for (const QString &name : {QStringLiteral("shared.mp3"), QStringLiteral("local.mp3")}) {
        EXPECT_FALSE(QFile::exists(mFolder + QLatin1Char('/') + name)) << name.toStdString();
        EXPECT_TRUE(QFile::exists(trash + name)) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(kept));

    // The uploaded one stays as a server copy without date, with its link and title; the local
    // one is gone, also from the stored list.
    ASSERT_EQ(recordings().size(), 2);
    const OmvoRecordingPtr server = find(shared);
    ASSERT_TRUE(server);
    EXPECT_FALSE(server->fileDate().has_value());
    EXPECT_EQ(server->flink(), QStringLiteral("http://h/r/1"));
    EXPECT_EQ(server->ftitle(), QStringLiteral("Monday"));
    EXPECT_FALSE(find(local));
    EXPECT_TRUE(find(kept));
    EXPECT_EQ(OmvoPrefs::getArrayForKey(OmvoPrefs::kListOfRecordings)->size(), 2);
    for (const QString &name : {QStringLiteral("shared.mp3"), QStringLiteral("local.mp3")}) {
        EXPECT_EQ(mLog.filter(QStringLiteral("Removing file \"%1\" from folder \"%2\" reslt = 0")
                                  .arg(name, mFolder))
                      .size(),
                  1)
            << mLog.join('\n').toStdString();
    }
}

// A file the trash cannot take (here: already gone) is logged with why; the record is dropped
// unless it has a server link.
TEST_F(RecordingDeliveryTest, FileTheTrashRefusesIsOnlyLogged)
{
    const QString shared = file("shared.mp3");
    const QString local = file("local.mp3");
    store({uploaded(shared), OmvoRecording(local)});
    const QList<OmvoRecordingPtr> chosen{find(shared), find(local)};
    QFile::remove(shared);
    QFile::remove(local);

    mDialogs.answers = {true};
    EXPECT_EQ(deleteRecordings(chosen), true);
    EXPECT_EQ(
        mLog.filter(QStringLiteral("Removing file \"local.mp3\" from folder \"%1\" reslt = -1 (")
                        .arg(mFolder))
            .size(),
        1)
        << mLog.join('\n').toStdString();
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_TRUE(find(shared));
}

} // namespace
