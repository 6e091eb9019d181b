// The synchronisation dialog and the Recordings page's Sync button and missing-file offer,
// offscreen, against kwibbel-server on loopback, driven with clicks as the user would.
#include "AccountSettings.h"
#include "HttpClient.h"
#include "KwibbelServerProcess.h"
#include "OmvoButton.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsController.h"
#include "OmvoSyncController.h"
#include "PasswordStore.h"
#include "ProgressWaitPanel.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "RecordingsFolderTest.h"
#include "ScriptedDialogs.h"
#include "StandIns.h"
#include "SyncTableModel.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using testing::ElementsAre;

namespace {

// gtest prints a std::string as readable text, which makes a failed comparison of texts easier to
// follow.
std::string text(const QString &value)
{
    return value.toStdString();
}

// Dialogs that also note, at each alert, whether the synchronisation window was showing and
// floating.
class WatchingDialogs : public ScriptedDialogs
{
public:
    using Dialogs::alert;
    // Notes the state of the window before handing the alert on, because the base class takes over
    // `closed`, and running that may bring the window back. The using declaration keeps the other
    // alert overloads visible, which this override would hide.
    void alert(const QString &title, const QString &message, const QString &button,
               QObject *context, std::function<void()> closed) override
    {
        // One flag stands for both conditions: false means that the window was hidden and not
        // floating, true that at least one of them failed. Until makeRecordings has set the window
        // nothing is noted.
        if (watched)
            seenAtAlert.push_back(watched->isVisible() ||
                                  watched->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ScriptedDialogs::alert(title, message, button, context, std::move(closed));
    }
    QWidget *watched = nullptr;
    std::vector<bool> seenAtAlert;
};

// What an operation reported, once it has (20 s at most): the panel's work runs in the
// background.
bool ended(const std::function<void(RecordingSharing::Done)> &operation)
{
    // The callback shares ownership of the result, so a report that comes after the time limit
    // still writes to living memory. The optional tells "not reported yet" from "reported false";
    // to the caller a timeout reads as false.
    const auto result = std::make_shared<std::optional<bool>>();
    operation([result](bool ok) { *result = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&result] { return result->has_value(); }, 20000))
        << "the operation never reported its end";
    return result->value_or(false);
}

// Waits until spy has heard its signal (30 s at most).
bool heard(const QSignalSpy &spy)
{
    // True at once when the signal has already come, so callers create the spy before they start
    // the action and miss nothing.
    return QTest::qWaitFor([&spy] { return !spy.isEmpty(); }, 30000);
}

// Starts with an empty list and alice logged in. A test then calls makeRecordings, which also
// builds the page; until then mController, mSync and the helpers that use the table are not
// usable.
class SyncDialogTest : public RecordingsFolderTest
{
protected:
    void SetUp() override
    {
        RecordingsFolderTest::SetUp();
        recordings().clear();
        mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        mKwibbel.start();
        storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
        const QSignalSpy loggedIn(&mLogin, &OmvoLoginController::loginFinished);
        mLogin.loginProcess(true);
        ASSERT_TRUE(heard(loggedIn));
        ASSERT_TRUE(mLogin.isLoggedIn());
    }

    // Uploaded recordings named a.mp3, b.mp3, … with the sides that `sides` says missing, one
    // letter each: 'k' both kept, 'l' local file removed, 's' server copy removed, 'b' both.
    void makeRecordings(const char *sides)
    {
        QList<OmvoRecording> stored;
        for (int i = 0; sides[i]; ++i) {
            // Counts up from 'a': i = 0 gives a.mp3 and i = 2 gives c.mp3, so the position in
            // `sides` tells the file's name.
            const QString name = QStringLiteral("%1.mp3").arg(QChar(u'a' + i));
            const auto rec = std::make_shared<OmvoRecording>(file(name));
            // Every recording is uploaded first, also those that lose a side afterwards. That
            // gives them a link, and the upload needs the local file, so the removals have to come
            // later.
            EXPECT_TRUE(ended([&](RecordingSharing::Done done) {
                mSharing.uploadFile(rec, false, std::move(done));
            }));
            if (sides[i] == 'l' || sides[i] == 'b')
                QFile::remove(rec->fpath());
            if (sides[i] == 's' || sides[i] == 'b') {
                QString reply;
                // Asks the server directly instead of going through mSharing, so the record keeps
                // its link although the server copy is gone. The address can be dereferenced
                // because the upload has just given the record a link.
                EXPECT_TRUE(HttpClient::sendGetRequest(
                    *RecordingSharing::recordAddress(*rec, "del_rec"), reply, false,
                    QStringLiteral("alice"), QStringLiteral("pw1")));
            }
            // Copied after the upload so that the stored record has its link.
            stored.append(*rec);
        }
        // The list is stored before the page is built, so that the page starts with it.
        storeRecordings(stored);
        mPage = std::make_unique<QWidget>();
        mController = new OmvoRecordingsController(mPage.get(), mDelivery, mSharing);
        mSync = mController->syncController;
        mDialogs.watched = mSync->window;
    }

    QTableView *table() const { return mSync->table; }
    QPoint cell(int row, int column) const
    {
        // visualRect gives coordinates of the viewport, so the clicks go to the viewport and not
        // to the table itself.
        return table()->visualRect(table()->model()->index(row, column)).center();
    }
    void click(int row, int column) const
    {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell(row, column));
    }
    // The first click, then the second as a double click, as the window system delivers them.
    void doubleClick(int row, int column) const
    {
        click(row, column);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell(row, column));
    }
    // The image names of the three image columns of every row, "-" for none.
    std::vector<std::string> images() const
    {
        // One text for a row, for example "pictDownArrow pictCheck -" for a recording that is on
        // the server but not on the disk. It is read from the controller's list and not from the
        // screen, so it also works after the dialog has closed.
        std::vector<std::string> out;
        for (const OmvoSyncRec &row : mSync->syncList()) {
            QStringList names;
            for (int column = 0; column < 3; ++column) {
                const QString name = SyncTableModel::imageName(row, column);
                names << (name.isEmpty() ? QStringLiteral("-") : name);
            }
            out.push_back(text(names.join(QLatin1Char(' '))));
        }
        return out;
    }

    // Opens the dialog and waits until it has closed: its code, -1 when it never did.
    int openAndWait()
    {
        // The steps set by whenShown run while this function waits, so they must be set before it
        // is called. In the tests Cancel gives 0 and OK gives 1.
        const QSignalSpy finished(mSync, &OmvoSyncController::finished);
        mSync->open();
        EXPECT_TRUE(finished.isEmpty()) << "open() returns before the dialog has closed";
        if (!heard(finished))
            return -1;
        return finished.first().first().toInt();
    }

    // Runs step once the dialog shows (the next time it does).
    void whenShown(std::function<void()> step)
    {
        auto *poll = new QTimer(mSync->window);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, step] {
            if (!mSync->window->isVisible())
                return;
            // Stopped before the step, because the step may run an event loop itself and the timer
            // would then start it a second time. Deletion waits until the timer's own signal has
            // been delivered.
            poll->stop();
            poll->deleteLater();
            step();
        });
        poll->start(5);
    }

    KwibbelServerProcess mKwibbel;
    WatchingDialogs mDialogs;
    ProgressWaitPanel mWaitPanel;
    OmvoLoginController mLogin{mDialogs, mWaitPanel};
    RecordingDelivery mDelivery{recordings(), mDialogs};
    RecordingSharing mSharing{recordings(), mLogin, mDialogs, mWaitPanel};
    std::unique_ptr<QWidget> mPage;
    OmvoRecordingsController *mController = nullptr;
    OmvoSyncController *mSync = nullptr;
};

TEST_F(SyncDialogTest, DialogShowsTheDifferingRecordingsAndClicksChangeTheirActions)
{
    // a.mp3 has both sides and so does not appear. Row 0 is b.mp3 without its local file, row 1 is
    // c.mp3 without its server copy and row 2 is d.mp3 without either.
    makeRecordings("klsb");
    // Filled in by the step and compared after the dialog has closed. Should the step not run,
    // these starting values make the checks below fail.
    bool floated = false;
    std::vector<std::string> shown;
    whenShown([&] {
        floated = mSync->window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        const QAbstractItemModel *model = table()->model();
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(headers.join(QLatin1Char(' ')),
                  QStringLiteral("Local Server Delete File Title Date"));
        EXPECT_EQ(model->index(0, SyncTableModel::File).data().toString(), "b.mp3");
        EXPECT_EQ(model->index(0, SyncTableModel::File).data(Qt::ToolTipRole).toString(),
                  mFolder + QStringLiteral("/b.mp3"));
        EXPECT_EQ(model->index(0, SyncTableModel::Date).data().toString(), QString());
        EXPECT_FALSE(model->index(1, SyncTableModel::Date).data().toString().isEmpty());
        EXPECT_EQ(model->index(1, SyncTableModel::Local).data(Qt::ToolTipRole).toString(),
                  QString());
        // Taken before the clicks, as the suggested actions the clicks then change.
        shown = images();
        click(0, SyncTableModel::Delete); // download → server removal
        click(1, SyncTableModel::Server); // upload → nothing
        click(1, SyncTableModel::Local);  // no change
        click(2, SyncTableModel::Delete); // drop → nothing
        click(2, SyncTableModel::File);   // not a click column
        QTest::mouseClick(mSync->buttonCancel, Qt::LeftButton);
    });

    EXPECT_EQ(openAndWait(), 0);

    EXPECT_TRUE(floated) << "the dialog floats while modal";
    EXPECT_FALSE(mSync->window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_THAT(shown, ElementsAre("pictDownArrow pictCheck -", "pictCheck pictUpArrow -",
                                   "- - pictDelete"));
    // The choices stay readable after Cancel. Row 0 went from download to removal from the server,
    // row 1 lost its upload and kept its local check, and row 2 no longer drops the record.
    EXPECT_THAT(images(), ElementsAre("- pictCheck pictDelete", "pictCheck - -", "- - -"));
}

TEST_F(SyncDialogTest, DoubleClicksOpenTheFileOrPageOrAlertAndReturnToTheDialogUnchanged)
{
    StandIns standIns;
    standIns.install(QStringLiteral("xdg-open"));
    // All three differ, so the rows are a.mp3 without its local file, b.mp3 without its server
    // copy and c.mp3 without both.
    makeRecordings("lsb");
    QStringList opened;
    whenShown([&] {
        // Turns the suggested drop of c.mp3 off, so there is a choice of the user's that must
        // survive the alert.
        click(2, SyncTableModel::Delete);
        // Its first click counts; the double click does not open from an image column.
        doubleClick(0, SyncTableModel::Local);
        doubleClick(0, SyncTableModel::Title);
        opened << standIns.arguments(QStringLiteral("xdg-open"));
        // Installed anew so that the second reading holds the arguments of the second opening
        // alone.
        standIns.install(QStringLiteral("xdg-open"));
        doubleClick(1, SyncTableModel::File);
        opened << standIns.arguments(QStringLiteral("xdg-open"));
        doubleClick(2, SyncTableModel::Date);
        // The alert takes the dialog off the screen, so OK is left to a new poll that presses it
        // once the dialog is back.
        whenShown([&] { QTest::mouseClick(mSync->buttonOK, Qt::LeftButton); });
    });

    EXPECT_EQ(openAndWait(), 1);

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], *recordings().recordingAtIndex(0)->flink()) << "the page in a browser";
    EXPECT_EQ(opened[1], mFolder + QStringLiteral("/b.mp3")) << "the file in the player";
    ASSERT_EQ(mDialogs.calls.size(), 1);
    EXPECT_EQ(mDialogs.calls[0].title, QStringLiteral("Error"));
    EXPECT_EQ(mDialogs.calls[0].message,
              QStringLiteral("Both locally stored file and the copy of the selected record on "
                             "the server are missing."));
    EXPECT_THAT(mDialogs.seenAtAlert, ElementsAre(false)) << "hidden and not floating meanwhile";
    // Row 0 lost its download to the first click on Local, row 1 is as suggested, and row 2 is
    // still without its drop.
    EXPECT_THAT(images(), ElementsAre("- pictCheck -", "pictCheck pictUpArrow -", "- - -"))
        << "the choices are unchanged";
}

// Goes through the page's button, so that the choices are carried out as well; openAndWait merely
// shows the dialog. Of three recordings a.mp3 stays, b.mp3 is downloaded and c.mp3 is dropped,
// which leaves 2.
TEST_F(SyncDialogTest, SyncButtonCarriesOutTheChoicesAndSavesTheList)
{
    makeRecordings("klb");
    whenShown([&] { QTest::mouseClick(mSync->buttonOK, Qt::LeftButton); });
    const QSignalSpy saved(mController, &OmvoRecordingsController::listSaved);

    mController->buttonSync->click();

    ASSERT_TRUE(heard(saved));
    EXPECT_TRUE(QFile::exists(mFolder + QStringLiteral("/b.mp3"))) << "downloaded";
    // Reads the list again, so the checks below see what was saved and not what was still in
    // memory.
    recordings().refresh(); // from what was saved
    EXPECT_EQ(recordings().size(), 2) << "the record without either side is dropped";
    EXPECT_EQ(mController->tableRecordedFiles->model()->rowCount(), 2);
    EXPECT_TRUE(recordings().recordingAtIndex(1)->fdate());
    EXPECT_TRUE(mDialogs.calls.isEmpty()) << text(mDialogs.calls.value(0).message);
}

TEST_F(SyncDialogTest, ChoosingThePageOffersTheMissingFilesAndSavesTheResult)
{
    makeRecordings("lbk");
    // Two answers for three calls: yes to the offer and yes to the removal, while the alert about
    // the failed download asks nothing.
    mDialogs.answers = {true, true};
    const QSignalSpy saved(mController, &OmvoRecordingsController::listSaved);

    mController->processMissing();

    ASSERT_TRUE(heard(saved));
    ASSERT_EQ(mDialogs.calls.size(), 3); // the offer, the failed download, the removal
    // Names b.mp3 alone: a.mp3 was on the server and has been downloaded by then, and c.mp3 was
    // not missing.
    EXPECT_EQ(mDialogs.calls[2].message,
              QStringLiteral("The following files:\n%1/b.mp3\nare missing. Remove the missing "
                             "files from the Recordings Manager.")
                  .arg(mFolder));
    recordings().refresh();
    EXPECT_EQ(recordings().size(), 2);
    // The downloaded file gives a.mp3 its date, which shows that the record was updated as well as
    // the folder.
    EXPECT_TRUE(recordings().containFile(mFolder + QStringLiteral("/a.mp3"), nullptr)->fdate());
    EXPECT_EQ(mController->tableRecordedFiles->model()->rowCount(), 2);
}

} // namespace
