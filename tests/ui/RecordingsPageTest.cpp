/*
 * Checks the controller of the Recordings page on real files in a test folder: what its table
 * shows, which buttons are enabled, and what deleting, mailing, copying a link and double clicking
 * do. A test makes its files and then calls openPage(), which stores a recordings list before it
 * builds the controller, so the page starts as on a later run. Rows are found by path through
 * rowOf(), and select() marks them in the table's own selection model, which the page's actions
 * read. No test logs in: those that need an account replace the controller's login query.
 */
#include "Log.h"
#include "OmvoButton.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "RecordingsFolderTest.h"
#include "RecordingsTableModel.h"
#include "ScriptedDialogs.h"
#include "StandIns.h"
#include "TestEnvironment.h"
#include "WaitPanel.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordingsPageTest : public RecordingsFolderTest
{
protected:
    // A recordings list stored as a previous run would have left it, then the page built on it.
    void openPage(const QList<OmvoRecording> &stored)
    {
        // Files in the folder that the stored list leaves out get rows as well: the table test
        // stores one recording of two files and finds two rows.
        storeRecordings(stored);
        mPage = std::make_unique<QWidget>();
        mController = new OmvoRecordingsController(mPage.get(), mDelivery, mSharing);
    }

    // The position in the recordings list doubles as the table row, as both keep one order. A path
    // that is not listed leaves index at -1, which the delete test uses to show that a recording
    // is gone.
    int rowOf(const QString &path) const
    {
        qsizetype index = -1;
        recordings().containFile(path, &index);
        return static_cast<int>(index);
    }

    void select(const QStringList &paths) const
    {
        QTableView *table = mController->tableRecordedFiles;
        // Cleared first, because the Select flag adds to what is already selected. Rows widens the
        // single cell to its whole row; selectedRows() counts no row that is selected only in
        // part.
        table->clearSelection();
        for (const QString &path : paths)
            table->selectionModel()->select(table->model()->index(rowOf(path), 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
    }

    ScriptedDialogs mDialogs;
    RecordingDelivery mDelivery{recordings(), mDialogs};
    OmvoLoginController mLogin{mDialogs, WaitPanel::inPlace()};
    RecordingSharing mSharing{recordings(), mLogin, mDialogs, WaitPanel::inPlace()};
    std::unique_ptr<QWidget> mPage;
    OmvoRecordingsController *mController = nullptr;
};

OmvoRecording uploaded(const QString &path)
{
    return OmvoRecording(path, QStringLiteral("h"), QStringLiteral("7"),
                         QStringLiteral("http://h/r/1"));
}

TEST_F(RecordingsPageTest, TableShowsTheRecordingsListWithThePathAsEveryCellsToolTip)
{
    const QString shared = file("shared.mp3");
    OmvoRecording titled = uploaded(shared);
    titled.setTitle(QStringLiteral("Monday"));
    const QString local = file("sub/local.wav");
    openPage({titled});

    const QAbstractItemModel *model = mController->tableRecordedFiles->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(RecordingsTableModel::Name, Qt::Horizontal).toString(),
              QStringLiteral("Name"));
    const int row = rowOf(shared);
    EXPECT_EQ(model->index(row, RecordingsTableModel::Name).data().toString(),
              QStringLiteral("shared.mp3"));
    EXPECT_EQ(model->index(row, RecordingsTableModel::Title).data().toString(),
              QStringLiteral("Monday"));
    EXPECT_EQ(model->index(row, RecordingsTableModel::Date).data().toString(),
              recordings().recordingAtIndex(row)->fdate());
    // A recording with a link gets a picture in this column. For one without, the check below asks
    // for an invalid variant, that is no decoration at all and not merely an empty picture.
    EXPECT_FALSE(model->index(row, RecordingsTableModel::Link)
                     .data(Qt::DecorationRole)
                     .value<QPixmap>()
                     .isNull());
    EXPECT_FALSE(
        model->index(rowOf(local), RecordingsTableModel::Link).data(Qt::DecorationRole).isValid());
    for (int column = 0; column < model->columnCount(); ++column) {
        EXPECT_EQ(model->index(row, column).data(Qt::ToolTipRole).toString(), shared);
        EXPECT_EQ(model->index(rowOf(local), column).data(Qt::ToolTipRole).toString(), local);
    }
}

struct ButtonCase
{
    const char *what;
    bool loggedIn;
    QStringList selected; // keys of the fixture's recordings
    // attach, delete, copy link, edit, server removal, upload, sync
    std::array<bool, 7> enabled;
};

TEST_F(RecordingsPageTest, ButtonsFollowTheSelectionAndTheAccount)
{
    // QMap sorts by key, with capitals before small letters, so values() gives local mp3, uploaded
    // MP3, uploaded mp3, uploaded wav and not the order written here. That does no harm, since
    // select() looks rows up by path.
    const QMap<QString, OmvoRecording> fixture{
        {"uploaded mp3", uploaded(file("a.mp3"))},
        {"uploaded MP3", uploaded(file("b.MP3"))},
        {"local mp3", OmvoRecording(file("c.mp3"))},
        {"uploaded wav", uploaded(file("d.wav"))},
    };
    openPage(fixture.values());
    // Attach and delete need only a selection, and Sync needs only a login. Copy link, edit and
    // server removal need a login and, as the last case shows, a single recording with a link.
    // Server removal is for mp3 files, whatever the case of the extension: the wav has a link and
    // keeps copy and edit, but its removal flag is 0.
    const ButtonCase cases[] = {
        {"nothing selected, logged out", false, {}, {0, 0, 0, 0, 0, 0, 0}},
        {"nothing selected, logged in", true, {}, {0, 0, 0, 0, 0, 0, 1}},
        {"one uploaded mp3, logged out", false, {"uploaded mp3"}, {1, 1, 0, 0, 0, 0, 0}},
        {"one uploaded mp3, logged in", true, {"uploaded mp3"}, {1, 1, 1, 1, 1, 0, 1}},
        {"extension in capitals", true, {"uploaded MP3"}, {1, 1, 1, 1, 1, 0, 1}},
        {"one local mp3, logged in", true, {"local mp3"}, {1, 1, 0, 0, 0, 1, 1}},
        {"a wav is never uploaded or removed", true, {"uploaded wav"}, {1, 1, 1, 1, 0, 0, 1}},
        {"two with links", true, {"uploaded mp3", "uploaded MP3"}, {1, 1, 0, 0, 0, 0, 1}},
    };
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the query has to update the buttons by itself. Between the first two cases the
        // selection stays empty and so signals no change, yet Sync goes from 0 to 1.
        mController->setLoggedInQuery([&c] { return c.loggedIn; });
        QStringList paths;
        for (const QString &key : c.selected)
            paths.append(fixture.value(key).fpath());
        select(paths);
        // In the order of ButtonCase::enabled, since the two are compared index by index; a button
        // added here needs its flag in every case.
        const OmvoButton *buttons[] = {mController->buttonAttachSelectedFiles,
                                       mController->buttonDeleteSelectedFiles,
                                       mController->buttonCopyLink,
                                       mController->buttonEdit,
                                       mController->buttonDeleteUploadFiles,
                                       mController->buttonUploadSelectedFiles,
                                       mController->buttonSync};
        for (size_t i = 0; i < std::size(buttons); ++i)
            EXPECT_EQ(buttons[i]->isEnabled(), c.enabled[i]) << "button " << i;
        EXPECT_TRUE(mController->buttonRefresh->isEnabled());
    }
}

// A refresh (the Refresh button, a finished take, choosing the page) rebuilds the table and so
// ends the selection; the buttons that need one follow.
TEST_F(RecordingsPageTest, RefreshEndsTheSelectionAndItsButtons)
{
    const QString path = file("a.mp3");
    openPage({uploaded(path)});
    mController->setLoggedInQuery([] { return true; });
    select({path});
    ASSERT_TRUE(mController->buttonAttachSelectedFiles->isEnabled());

    mController->refreshRecordingsList();

    EXPECT_TRUE(mController->tableRecordedFiles->selectionModel()->selectedRows().isEmpty());
    for (const OmvoButton *button :
         {mController->buttonAttachSelectedFiles, mController->buttonDeleteSelectedFiles,
          mController->buttonCopyLink, mController->buttonEdit,
          mController->buttonDeleteUploadFiles, mController->buttonUploadSelectedFiles})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(mController->buttonSync->isEnabled());
}

// The trash and the recordings list's rules are RecordingDelivery's (tests/recording); the page
// hands over its selected rows and follows the rebuilt recordings list.
TEST_F(RecordingsPageTest, DeleteTakesTheSelectedRowsAndEndsTheSelection)
{
    const QString shared = file("shared.mp3");
    const QString local = file("local.mp3");
    const QString kept = file("kept.mp3");
    openPage({uploaded(shared), OmvoRecording(local)});
    mController->setLoggedInQuery([] { return true; });

    select({shared, local});
    // The answer to the confirmation. With a refusal the files and both selected rows stay.
    mDialogs.answers = {false};
    mController->deleteSelectedFiles();
    EXPECT_EQ(mController->tableRecordedFiles->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(QFile::exists(local));

    mDialogs.answers = {true};
    mController->deleteSelectedFiles();
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_TRUE(QFile::exists(kept));
    // Three rows less one: the local recording goes, while the shared one keeps its row without a
    // file because it still has a link. The other row is kept.mp3, which was not selected.
    EXPECT_EQ(mController->tableRecordedFiles->model()->rowCount(), 2);
    EXPECT_EQ(rowOf(local), -1);
    EXPECT_TRUE(mController->tableRecordedFiles->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(mController->buttonDeleteSelectedFiles->isEnabled());
}

TEST_F(RecordingsPageTest, AttachHandsTheSelectedFilesToTheMailProgramInRowOrder)
{
    StandIns standIns;
    standIns.install(QStringLiteral("xdg-email"));
    const QString a = file("a.mp3"), b = file("b.wav");
    openPage({});
    select({a, b});
    mController->attachSelectedFiles();
    const auto [first, second] = rowOf(a) < rowOf(b) ? std::pair(a, b) : std::pair(b, a);
    EXPECT_EQ(standIns.arguments(QStringLiteral("xdg-email")),
              (QStringList{"--attach", first, "--attach", second}));
}

TEST_F(RecordingsPageTest, CopyLinkPutsTheSelectedRecordingsLinkOnTheClipboard)
{
    const QString path = file("a.mp3");
    openPage({uploaded(path)});
    OmvoPrefs::setString(QString(), OmvoPrefs::kLinkPreference);
    select({path});
    mController->copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://h/r/1"));
}

TEST_F(RecordingsPageTest, DoubleClickOpensTheSelectedRecordingInTheDefaultPlayer)
{
    StandIns standIns;
    standIns.install(QStringLiteral("xdg-open"));
    const QString a = file("a.mp3");
    openPage({});
    mController->doDblClick(); // nothing selected: nothing happens
    select({a});
    mController->doDblClick();
    EXPECT_EQ(standIns.arguments(QStringLiteral("xdg-open")), QStringList{a});
}

TEST_F(RecordingsPageTest, ThePageIsTheSharedInstance)
{
    openPage({});
    // Every openPage() builds a new controller, so the shared instance has to be the one just
    // built and not that of an earlier test.
    EXPECT_EQ(OmvoRecordingsController::sharedInstance(), mController);
}

} // namespace
