// The server page and the Recordings page's server buttons, offscreen, against kwibbel-server
// and the project's test server on loopback, with the password in a private keyring; in
// KwibbelPromptTest a keyring that is locked and waits for its user to unlock it.
#include "AccountSettings.h"
#include "KwibbelController.h"
#include "KwibbelServerProcess.h"
#include "LockedKeyring.h"
#include "ModalMoment.h"
#include "OmvoButton.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsController.h"
#include "PasswordStore.h"
#include "ProgressWaitPanel.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "RecordingsFolderTest.h"
#include "ScriptedDialogs.h"
#include "StandIns.h"
#include "TestHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The handlers of the two tests with a stalling server are registered under this path. It has to
// match the path the program requests, or the handlers would not see the login and the upload.
const std::string kEndpoint = "/omvomonitorserver/go.aspx";

// Joins a running kwibbel-server, a login controller and the page's controller, with scripted
// dialogs that collect the alerts in a list. The account alice/pw1 exists on the server before a
// test body starts, but the page does not exist until openPage, so a test first stores the
// settings that the start-up login is to find.
class KwibbelPageTest : public RecordingsFolderTest
{
protected:
    void SetUp() override
    {
        RecordingsFolderTest::SetUp();
        // The store is shared by the whole process, so the password of an earlier test could still
        // be in it. Emptying it gives a test a start without a password.
        PasswordStore::shared().setPassword(QString());
        // The id is kept because the tests compare it with the one the login returns and build the
        // profile address from it.
        mUserId = mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        mKwibbel.start();
    }

    // The server page as the program builds it, with its silent login; by default once the
    // keyring has given the password field its text.
    void openPage(bool untilKeyringAnswered = true)
    {
        // The controller works on this widget and is held by a plain pointer that the fixture does
        // not delete, so mController must not be used once mPage is gone.
        mPage = std::make_unique<QWidget>();
        mController = new KwibbelController(mPage.get(), mLogin, mDialogs);
        // Set before the login starts, so that a refresh the silent login causes is counted too.
        mController->setRecordingsRefresh([this] { ++mRefreshes; });
        // The argument false makes this the silent start-up login, which shows no alert when it
        // fails. The call returns before the login has ended, so a test that needs the result goes
        // on with waitForLogin.
        mController->loginPressed(false);
        if (untilKeyringAnswered) {
            // qWaitFor runs the event loop, so the login may advance or even end during this wait.
            // A failed ASSERT in a helper leaves the helper alone: the test body would go on.
            ASSERT_TRUE(QTest::qWaitFor([] { return PasswordStore::shared().isKnown(); }, 20000));
        }
    }

    // What the keyring gives a store that knew nothing.
    static QString keyringPassword()
    {
        // Reading the store directly could return the password it holds in memory. After reload it
        // has to fetch the value again, so the result shows what was really written to the
        // keyring. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        PasswordStore &store = PasswordStore::shared();
        store.reload();
        store.load();
        EXPECT_TRUE(QTest::qWaitFor([&store] { return !store.isBusy(); }, 20000));
        return store.password();
    }

    // Returns at once when no login is pending, which makes it right also after an openPage whose
    // wait has already let the login finish. Waiting for the signal without that check would then
    // run into the 20 s limit.
    void waitForLogin()
    {
        QSignalSpy finished(&mLogin, &OmvoLoginController::loginFinished);
        if (mLogin.isLoginPending()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    // Presses Login and waits until the login it started, if any, has ended: it runs behind the
    // wait panel.
    void pressLogin()
    {
        // The spy exists before the click, so a login that ends during the click is heard as well.
        // The wait looks at what the spy has collected, because QSignalSpy::wait would ask for a
        // further signal. A press that starts no login, as with an empty field, passes straight
        // through.
        const QSignalSpy finished(&mLogin, &OmvoLoginController::loginFinished);
        mController->buttonLogin->click();
        if (mLogin.isLoginPending()) {
            ASSERT_TRUE(QTest::qWaitFor([&finished] { return !finished.isEmpty(); }, 20000));
        }
    }

    // Types into a text field and leaves it, as the user does.
    static void type(QLineEdit *field, const QString &text)
    {
        // setText does not emit editingFinished, the signal that stands for leaving the field, so
        // it is emitted by hand.
        field->setText(text);
        emit field->editingFinished();
    }

    // Enters the three values in the order host, user, password, leaving each field before the
    // next, so the page sees three separate edits. It does not press Login: pressLogin follows
    // where a test wants that.
    void typeAccount(const QString &host, const QString &user, const QString &password)
    {
        mController->serverComboBox->setEditText(host);
        emit mController->serverComboBox->lineEdit()->editingFinished();
        type(mController->loginField, user);
        type(mController->passwordField, password);
    }

    // The calls add up over the whole test and are not cleared between steps, so a size of 1 means
    // one alert since the start of the test, not since the last press.
    QList<ScriptedDialogs::Call> alerts() const { return mDialogs.calls; }

    KwibbelServerProcess mKwibbel;
    QString mUserId;
    ScriptedDialogs mDialogs;
    ProgressWaitPanel mWaitPanel;
    // Built from mDialogs and mWaitPanel, so it must be declared after them. Members are destroyed
    // in reverse order: the page goes first, then the login, and the panel and dialogs after it.
    OmvoLoginController mLogin{mDialogs, mWaitPanel};
    std::unique_ptr<QWidget> mPage;
    KwibbelController *mController = nullptr;
    // Counted by the callback that openPage sets. It stops counting once openRecordings has put
    // its own callback in that place.
    int mRefreshes = 0;
};

// A host is stored but neither user nor password, so the silent login has nothing to log in with.
// The test server would list a request in seen() if the page sent one.
TEST_F(KwibbelPageTest, FreshSettingsSendNothingAndOnlyLoginIsEnabled)
{
    TestHttpServer server;
    server.start();
    // setString takes the value first and the key second.
    OmvoPrefs::setString(server.host(), OmvoPrefs::kServerHostName);
    openPage();

    EXPECT_FALSE(mLogin.isLoginPending());
    EXPECT_TRUE(server.seen().empty());
    EXPECT_TRUE(mController->buttonLogin->isEnabled());
    EXPECT_FALSE(mController->buttonProfile->isEnabled());
    // The list offers the sharing service's own host.
    ASSERT_EQ(mController->serverComboBox->count(), 1);
    // The stored host appears as the edit text without becoming an entry: the list still has its
    // one item while currentText gives the test server's address.
    EXPECT_EQ(mController->serverComboBox->itemText(0), QStringLiteral("www.kwibbel.com"));
    EXPECT_EQ(mController->serverComboBox->currentText(), server.host());
}

// Opens the page without waiting for the keyring, because that wait runs the event loop and the
// login could be over before the first check looks at it.
TEST_F(KwibbelPageTest, StoredAccountLogsInSilentlyAtStart)
{
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    openPage(false);
    EXPECT_FALSE(mLogin.isLoggedIn()) << "logged out until the reply is applied";
    waitForLogin();

    EXPECT_EQ(mLogin.getUserId(), mUserId);
    EXPECT_FALSE(mController->buttonLogin->isEnabled());
    EXPECT_TRUE(mController->buttonProfile->isEnabled());
    EXPECT_EQ(mController->passwordField->text(), QStringLiteral("pw1"));
    // A lower bound, since the number of refreshes is not part of what is promised; one is enough
    // for the Recordings page to learn of the login.
    EXPECT_GE(mRefreshes, 1) << "the Recordings page hears of the login";
    EXPECT_TRUE(alerts().isEmpty());
}

// The same wrong password gives an alert and resets the fields when Login is pressed, as
// FailedLogin shows. At start-up it must do neither, so alice stays in the field, ready for a
// correction.
TEST_F(KwibbelPageTest, SilentLoginThatFailsShowsNothingAndKeepsTheFields)
{
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("wrong"));
    openPage();
    waitForLogin();
    EXPECT_FALSE(mLogin.isLoggedIn());
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(mController->buttonLogin->isEnabled());
    EXPECT_EQ(mController->loginField->text(), QStringLiteral("alice"));
}

// One run of the test below. The name becomes part of the test's name, so it may contain letters,
// digits and underscores and must differ between the cases.
struct FailedLoginCase
{
    const char *name;
    bool loggedInBefore;
};

// The fixture is a test class already, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in testing::Test a second time.
class FailedLogin : public KwibbelPageTest, public testing::WithParamInterface<FailedLoginCase>
{
};

// A failed Login puts the fields and settings back to the last successful login (empty before
// any) and logs out.
TEST_P(FailedLogin, PutsTheAccountBackToTheLastSuccess)
{
    openPage();
    const bool before = GetParam().loggedInBefore;
    if (before) {
        typeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
        pressLogin();
        ASSERT_TRUE(mLogin.isLoggedIn());
        EXPECT_FALSE(mController->buttonLogin->isEnabled());
    }
    // After a success host and user stay the same and the password alone goes from pw1 to wrong,
    // so this also shows that a changed password is enough to enable Login again.
    typeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("wrong"));
    EXPECT_TRUE(mController->buttonLogin->isEnabled()) << "a change enables Login";
    EXPECT_EQ(mLogin.isLoggedIn(), before) << "a change alone logs nobody out";

    pressLogin();

    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(alerts()[0].message, QStringLiteral("Error: Wrong user name or password."));
    EXPECT_FALSE(mLogin.isLoggedIn());
    // With a success before, the expected account is the server's host, alice and pw1; without one
    // it is three empty strings. The settings, the keyring and the visible fields are then checked
    // separately, because each of them could keep the rejected values on its own.
    const QString host = before ? mKwibbel.host() : QString();
    const QString user = before ? QStringLiteral("alice") : QString();
    const QString password = before ? QStringLiteral("pw1") : QString();
    EXPECT_EQ(OmvoPrefs::getTextForKey(OmvoPrefs::kServerHostName), host);
    EXPECT_EQ(OmvoPrefs::getTextForKey(OmvoPrefs::kUserName), user);
    // Asks the keyring anew, so a rejected password that was put right in memory but stayed in the
    // keyring would fail here.
    EXPECT_EQ(keyringPassword(), password);
    EXPECT_EQ(mController->serverComboBox->currentText(), host);
    EXPECT_EQ(mController->loginField->text(), user);
    EXPECT_EQ(mController->passwordField->text(), password);
    // The fields hold the last good account again, yet Login stays enabled because the user is now
    // logged out and must be able to press it.
    EXPECT_TRUE(mController->buttonLogin->isEnabled());
    EXPECT_FALSE(mController->buttonProfile->isEnabled());
    // The settings are synchronised before the look for the password key, so that the check does
    // not run ahead of pending changes.
    OmvoPrefs::prefs().sync();
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword)) << "never the settings file";
}

INSTANTIATE_TEST_SUITE_P(Logins, FailedLogin,
                         testing::Values(FailedLoginCase{"before_any_success", false},
                                         FailedLoginCase{"after_a_success", true}),
                         [](const testing::TestParamInfo<FailedLoginCase> &instance) {
                             // Gives names that can be read and filtered, such as
                             // Logins/FailedLogin.PutsTheAccountBackToTheLastSuccess/after_a_success,
                             // where gtest would otherwise number the cases.
                             return instance.param.name;
                         });

// One empty field, here the password, is enough for the alert. Unlike a login the server rejects,
// this does not put the account back: alice stays in the settings although no login has succeeded.
TEST_F(KwibbelPageTest, EmptyFieldsAlertAndSendNothing)
{
    TestHttpServer server;
    server.start();
    openPage();
    typeAccount(server.host(), QStringLiteral("alice"), QString());
    pressLogin();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].message, QStringLiteral("Some of the required fields are empty."));
    EXPECT_TRUE(server.seen().empty());
    EXPECT_EQ(OmvoPrefs::getTextForKey(OmvoPrefs::kUserName), QStringLiteral("alice"));
}

// These fields do not belong to the account, so editing them must leave Login disabled and the
// user logged in, in contrast to a change of host, user or password.
TEST_F(KwibbelPageTest, OtherFieldsAreStoredAtOnceWithoutTouchingTheLogin)
{
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    openPage();
    waitForLogin();
    ASSERT_FALSE(mController->buttonLogin->isEnabled());

    type(mController->linkPrefixField, QStringLiteral("Hear this: "));
    // Both boxes are on at the start, so one click switches each off and the stored value is 0.
    mController->insertNewLine->click();
    mController->previewCheckBox->click();

    EXPECT_EQ(OmvoPrefs::getTextForKey(OmvoPrefs::kLinkPreference), QStringLiteral("Hear this: "));
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kInsertNewLine), 0);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview), 0);
    EXPECT_FALSE(mController->buttonLogin->isEnabled());
    EXPECT_TRUE(mLogin.isLoggedIn());
}

TEST_F(KwibbelPageTest, ProfileOpensTheAccountPageInTheBrowserOrSaysWhyNot)
{
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    openPage();
    waitForLogin();
    {
        StandIns standIns;
        standIns.install(QStringLiteral("xdg-open"));
        mController->buttonProfile->click();
        // The whole address has to arrive as a single argument; the list comparison would fail if
        // it were split at a special character.
        EXPECT_EQ(
            standIns.arguments(QStringLiteral("xdg-open")),
            QStringList{QStringLiteral("http://%1/profile.aspx?%2")
                            .arg(mKwibbel.host(), OmvoLoginController::profileCodes(mUserId))});
        EXPECT_TRUE(alerts().isEmpty());
    }
    // An empty folder as PATH leaves no browser launcher to be found. The old value is put back
    // right after the click and before the ASSERT, because a failed ASSERT leaves the test at once
    // and later tests in this process would inherit the empty path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(TestEnvironment::makeFolder(QStringLiteral("empty"))));
    mController->buttonProfile->click();
    qputenv("PATH", path);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].message,
              QStringLiteral("Cannot launch the default Internet browser to view the profile."));
}

// Presses Cancel on the wait panel once the server holds the request (its requests number
// `requests`); true once it has.
std::shared_ptr<bool> cancelWhenSeen(TestHttpServer &server, std::size_t requests = 1)
{
    // Shared between the caller and the timer's callback, so the flag lives as long as either of
    // them needs it.
    auto pressed = std::make_shared<bool>(false);
    auto *poll = new QTimer;
    // The server is captured by reference, so it has to outlive the polling. The callback runs
    // from the event loop: nothing is pressed until the test starts to wait, and the tests rely on
    // that to show that a click returns at once.
    QObject::connect(poll, &QTimer::timeout, [poll, &server, pressed, requests] {
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        // Without a modal progress dialog, or while too few requests have arrived, this round does
        // nothing and the next one looks again. Pressing earlier would cancel before the server
        // holds the request, which is another case than the one under test.
        if (!dialog || server.seen().size() < requests)
            return;
        EXPECT_TRUE(dialog->isModal());
        EXPECT_TRUE(ModalMoment::active()) << "device events wait meanwhile";
        dialog->findChild<QPushButton *>()->click();
        *pressed = true;
        // The timer is still delivering its own signal here, so it must not be deleted directly.
        poll->deleteLater();
    });
    poll->start(20);
    return pressed;
}

TEST_F(KwibbelPageTest, CancelOfAStalledLoginEndsItWithoutAlert)
{
    TestHttpServer server;
    // Registered before the server starts. The handler keeps the request until the server is
    // stopping, so Cancel is what ends the login within the time limit; watching stopping() lets
    // the handler thread finish when the server shuts down.
    server.server().Get(kEndpoint, [&server](const httplib::Request &, httplib::Response &) {
        while (!server.stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    server.start();
    openPage();
    typeAccount(server.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    // Armed before the click, but it cannot act before the event loop runs in qWaitFor below.
    const std::shared_ptr<bool> cancelled = cancelWhenSeen(server);
    const QSignalSpy finished(&mLogin, &OmvoLoginController::loginFinished);

    mController->buttonLogin->click();
    // If the click ran a loop of its own until the login ended, the timer would have fired inside
    // it and the flag would already be true.
    EXPECT_FALSE(*cancelled) << "the press returns while the login waits: no loop of its own";
    EXPECT_TRUE(mLogin.isLoginPending());
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return !finished.isEmpty(); }, 20000));

    EXPECT_TRUE(*cancelled);
    EXPECT_FALSE(mLogin.isLoggedIn());
    EXPECT_TRUE(alerts().isEmpty());
    // A cancelled login counts as failed, so the typed alice is replaced by the last successful
    // user, and here there was none.
    EXPECT_EQ(OmvoPrefs::getTextForKey(OmvoPrefs::kUserName), QString()) << "a failed login";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The page while the keyring waits for its user: the password is in a real gnome-keyring whose
// login keyring is locked, and its unlock dialog is answered when the case says so (or by the
// user by themselves after 40 s, which bounds a case that would otherwise wait for ever). One
// keyring for all the cases: libsecret keeps talking to the daemon it met first.
class KwibbelPromptTest : public KwibbelPageTest
{
protected:
    static void SetUpTestSuite() { sKeyring = std::make_unique<LockedKeyring>(40s); }
    static void TearDownTestSuite() { sKeyring.reset(); }

    // Opens the page once the keyring holds stored and is locked: its dialog shows.
    void openWhileTheKeyringWaits(const QString &stored)
    {
        ASSERT_TRUE(sKeyring->started());
        storeAccount(mKwibbel.host(), QStringLiteral("alice"), stored);
        // Writing to the keyring runs in the background. Locking before it has ended could leave
        // the password outside the keyring, so the test waits, and the state check then confirms
        // where the password is.
        ASSERT_TRUE(QTest::qWaitFor([] { return !PasswordStore::shared().isBusy(); }, 20000));
        ASSERT_EQ(PasswordStore::shared().state(), PasswordStore::State::InKeyring);
        ASSERT_TRUE(sKeyring->lock());
        // Without this the store would still know the password from the lines above, and the page
        // would have no reason to ask the locked keyring.
        PasswordStore::shared().reload();
        // The keyring is shared by the cases and its count of dialogs goes on from one to the
        // next. If an earlier case left it at 1, this one waits for 2; a fixed number would be met
        // by the old dialog.
        const int before = sKeyring->prompts();
        // Waiting for the password here would run into the time limit, as nobody has answered the
        // unlock dialog yet.
        openPage(false);
        ASSERT_TRUE(sKeyring->waitForPrompt(10000, before + 1));
    }

    static std::unique_ptr<LockedKeyring> sKeyring;
};

std::unique_ptr<LockedKeyring> KwibbelPromptTest::sKeyring;

// The field fills in when the keyring answers; a Login press meanwhile follows the answer.
TEST_F(KwibbelPromptTest, PageWaitsForTheKeyringWithoutHoldingTheWindow)
{
    openWhileTheKeyringWaits(QStringLiteral("pw1"));
    // A login counts as pending from the moment it waits for the keyring, before it has a password
    // to send.
    EXPECT_TRUE(mLogin.isLoginPending());
    EXPECT_EQ(mController->passwordField->text(), QString());
    EXPECT_EQ(mController->passwordField->placeholderText(), QStringLiteral("Asking the keyring…"));
    // The password field is empty at this moment, which would normally give the alert about empty
    // fields. The press must instead join the waiting login.
    mController->buttonLogin->click();
    EXPECT_TRUE(alerts().isEmpty()) << "the fields are not empty: the keyring has not answered";
    EXPECT_FALSE(mLogin.isLoggedIn());

    sKeyring->unlock();
    ASSERT_TRUE(QTest::qWaitFor([this] { return mLogin.isLoggedIn(); }, 20000));
    EXPECT_EQ(mController->passwordField->text(), QStringLiteral("pw1"));
    EXPECT_EQ(mController->passwordField->placeholderText(), QString());
    EXPECT_FALSE(mController->buttonLogin->isEnabled());
    EXPECT_TRUE(alerts().isEmpty());
}

// What the user types while the keyring waits is the password: the start-up login goes on with
// it, and the keyring's late answer (an older password) does not replace it.
TEST_F(KwibbelPromptTest, PasswordTypedMeanwhileIsKept)
{
    // The server accepts pw1 and the keyring holds another password, so a successful login proves
    // that the typed one was sent.
    openWhileTheKeyringWaits(QStringLiteral("old pw"));
    const int prompts = sKeyring->prompts();
    // Real key events, because setText would not count as typing: QLineEdit reports textEdited for
    // the user's input alone.
    QTest::keyClicks(mController->passwordField, QStringLiteral("pw1"));
    emit mController->passwordField->editingFinished();
    waitForLogin();
    EXPECT_TRUE(mLogin.isLoggedIn());
    EXPECT_EQ(sKeyring->prompts(), prompts) << "the keyring still waits";

    sKeyring->unlock();
    PasswordStore &store = PasswordStore::shared();
    // Lets the late answer arrive and the store come to rest first. Checking earlier would miss an
    // old password that overwrites the typed one afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&store] { return !store.isBusy(); }, 20000));
    EXPECT_EQ(store.password(), QStringLiteral("pw1"));
    EXPECT_EQ(mController->passwordField->text(), QStringLiteral("pw1"));
    EXPECT_TRUE(mLogin.isLoggedIn());
    EXPECT_EQ(keyringPassword(), QStringLiteral("pw1")) << "the keyring took the typed one";
}

// The Recordings page's server buttons with the real login state.
class RecordingsServerTest : public KwibbelPageTest
{
protected:
    // Needs openPage first, because it sets a callback on mController. It replaces the counting
    // callback, so that a change of the login updates the real buttons of the Recordings page.
    void openRecordings()
    {
        mRecordingsPage = std::make_unique<QWidget>();
        mRecordingsController =
            new OmvoRecordingsController(mRecordingsPage.get(), mDelivery, mSharing);
        mController->setRecordingsRefresh([this] { mRecordingsController->updateButtonStatus(); });
    }
    void selectRow(int row) const { mRecordingsController->tableRecordedFiles->selectRow(row); }
    // Presses a server button of the page and waits until the page has saved the list.
    void pressAndWaitForSave(OmvoButton *button) const
    {
        // Created before the click so that a save during the click is not lost. The buttons' work
        // may go on after the click, and the saved list marks its end.
        const QSignalSpy saved(mRecordingsController, &OmvoRecordingsController::listSaved);
        button->click();
        ASSERT_TRUE(QTest::qWaitFor([&saved] { return !saved.isEmpty(); }, 20000));
    }

    RecordingDelivery mDelivery{recordings(), mDialogs};
    // Uses the same mLogin as the server page, so logging in there is what enables the buttons
    // here.
    RecordingSharing mSharing{recordings(), mLogin, mDialogs, mWaitPanel};
    std::unique_ptr<QWidget> mRecordingsPage;
    OmvoRecordingsController *mRecordingsController = nullptr;
};

TEST_F(RecordingsServerTest, UploadEditAndRemovalFromTheButtons)
{
    // The recording is there before the page is built, so it is row 0 of the table.
    file(QStringLiteral("vm1.mp3"));
    openPage();
    openRecordings();
    selectRow(0);
    EXPECT_FALSE(mRecordingsController->buttonUploadSelectedFiles->isEnabled()) << "logged out";

    typeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    pressLogin();
    ASSERT_TRUE(mRecordingsController->buttonUploadSelectedFiles->isEnabled())
        << "the login refreshes the Recordings page";

    QStringList previews;
    // Takes the place of the preview window: it notes the link and reports at once that the
    // preview loaded, so no browser page is needed and the upload can go on.
    mSharing.setPreview(
        [&previews](const QString &link, const QString &, std::function<void(bool)> closed) {
            previews << link;
            closed(true);
        });
    pressAndWaitForSave(mRecordingsController->buttonUploadSelectedFiles);
    // The message reads alerts()[0] only when the check fails, and then there is at least one
    // alert.
    ASSERT_TRUE(alerts().isEmpty()) << alerts()[0].message.toStdString();
    const OmvoRecordingPtr rec = recordings().recordingAtIndex(0);
    ASSERT_TRUE(rec->flink());
    EXPECT_EQ(previews, QStringList{*rec->flink()}) << "\"Do preview\" is on";
    EXPECT_EQ(rec->ftitle(), QString()) << "the title follows a preview that loaded";
    EXPECT_TRUE(OmvoPrefs::getArrayForKey(OmvoPrefs::kListOfRecordings)
                    ->join(QString())
                    .contains(*rec->flink()))
        << "saved";
    // With a link the recording can be edited or removed from the server but not uploaded again.
    // The removal further down turns these states round.
    EXPECT_FALSE(mRecordingsController->buttonUploadSelectedFiles->isEnabled());
    EXPECT_TRUE(mRecordingsController->buttonDeleteUploadFiles->isEnabled());
    EXPECT_TRUE(mRecordingsController->buttonEdit->isEnabled());

    // Edit shows the preview of the same recording once more, which brings the count from 1 to 2.
    pressAndWaitForSave(mRecordingsController->buttonEdit);
    EXPECT_EQ(previews.size(), 2);

    pressAndWaitForSave(mRecordingsController->buttonDeleteUploadFiles);
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_FALSE(recordings().recordingAtIndex(0)->flink());
    EXPECT_TRUE(mRecordingsController->buttonUploadSelectedFiles->isEnabled());

    // A failed login logs out, and the page hears of it.
    typeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("wrong"));
    pressLogin();
    EXPECT_FALSE(mRecordingsController->buttonUploadSelectedFiles->isEnabled());
    EXPECT_FALSE(mRecordingsController->buttonSync->isEnabled());
}

// The upload runs behind the wait panel: the press returns while the server holds it, and the
// page saves the list once it has ended (here by the user's Cancel), without a link or alert.
TEST_F(RecordingsServerTest, UploadPressReturnsWhileTheServerHoldsTheUpload)
{
    TestHttpServer server;
    server.server().Get(kEndpoint, [](const httplib::Request &, httplib::Response &response) {
        response.set_content("1", "text/plain"); // the login's user id
    });
    server.server().Post(kEndpoint, [&server](const httplib::Request &, httplib::Response &) {
        while (!server.stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    server.start();
    file(QStringLiteral("vm1.mp3"));
    openPage();
    openRecordings();
    typeAccount(server.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    pressLogin();
    ASSERT_TRUE(mLogin.isLoggedIn());
    selectRow(0);
    // The login's request is the first and the upload's the second. Waiting for one would let
    // Cancel be pressed before the upload has reached the server.
    const std::shared_ptr<bool> cancelled = cancelWhenSeen(server, 2);
    const QSignalSpy saved(mRecordingsController, &OmvoRecordingsController::listSaved);

    mRecordingsController->buttonUploadSelectedFiles->click();
    EXPECT_FALSE(*cancelled) << "the press returns while the upload waits: no loop of its own";
    EXPECT_TRUE(saved.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return !saved.isEmpty(); }, 20000));

    EXPECT_TRUE(*cancelled);
    EXPECT_FALSE(recordings().recordingAtIndex(0)->flink());
    EXPECT_TRUE(alerts().isEmpty()) << "a cancel shows nothing";
    // The user is still logged in and the recording has no link, so the upload can be tried again.
    EXPECT_TRUE(mRecordingsController->buttonUploadSelectedFiles->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
