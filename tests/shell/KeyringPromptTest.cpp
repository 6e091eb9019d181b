// The program at start-up while the keyring waits for its user: the password is in a real
// gnome-keyring whose login keyring is locked, and nobody answers its unlock dialog for a long
// time. Takes come from device notifications posted on the notification centre and record from
// the private sound server's pipe source.
#include "AccountSettings.h"
#include "AudioTestFiles.h"
#include "KwibbelController.h"
#include "KwibbelServerProcess.h"
#include "Lateness.h"
#include "LockedKeyring.h"
#include "MonitorShell.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoHIDUtils.h"
#include "OmvoLoginController.h"
#include "OmvoNotification.h"
#include "OmvoNotificationCenter.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "PulseTestInput.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

// What the keyring holds for the program, read by another program.
QString keyringItem()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                               QLatin1String(Variant::kMonitorName),
                                               QStringLiteral("user"), QStringLiteral("Password")});
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Far below the fault's "until the user answers", which the keyring's user here does by
// themselves after 40 s; far above a loaded machine's delays.
constexpr qint64 kAnswersAtOnce = 3000;

void postButtonA(const char *name)
{
    OmvoNotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(name),
        OmvoNotification(QString::fromLatin1(Variant::kDeviceLabel), kOmvoUsageButtonA));
}

class KeyringPromptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mKeyring.started());
        OmvoPrefs::prefs().clear();
        mFolder = TestEnvironment::makeFolder(QStringLiteral("takes"));
        OmvoPrefs::setString(mFolder, OmvoPrefs::kRecordedFilesLocation);
        OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
        OmvoPrefs::setInt(0, OmvoPrefs::kLaunchAtUserLogin);
        OmvoPrefs::setInt(OmvoAudioController::kModeSave, OmvoPrefs::kButtonAMode);
        OmvoRecordingsManager::sharedInstance().clear();
        mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        mKwibbel.start();
    }
    void TearDown() override
    {
        OmvoHIDUtils::shutDownHIDUtils();
        mShell.reset();
    }

    LockedKeyring mKeyring{40s};
    KwibbelServerProcess mKwibbel;
    QString mFolder;
    ScriptedDialogs mDialogs;
    std::unique_ptr<MonitorShell> mShell;
};

// The program answers while the keyring's unlock dialog waits: a take meanwhile is kept in the
// recordings folder, and the start-up login goes on once the keyring has answered.
TEST_F(KeyringPromptTest, programGoesOnWhileTheKeyringWaitsForItsUser)
{
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    ASSERT_TRUE(QTest::qWaitFor([] { return keyringItem() == QLatin1String("pw1"); }, 20000));
    ASSERT_TRUE(mKeyring.lock());
    PasswordStore::shared().reload();

    Lateness lateness;
    mShell = std::make_unique<MonitorShell>(mDialogs);
    OmvoGeneralController &general = mShell->generalController();
    OmvoLoginController &login = mShell->loginController();
    const bool prompted = mKeyring.waitForPrompt();
    QTest::qWait(300);
    EXPECT_LT(lateness.longestGap(), kAnswersAtOnce) << "the main thread waited for the keyring";
    ASSERT_TRUE(prompted);
    EXPECT_TRUE(login.isLoginPending());
    EXPECT_EQ(mShell->kwibbelController().passwordField->text(), QString());

    postButtonA(OmvoButtonPressedNotification);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return general.recordingState() == OmvoGeneralController::RecordingA; }, 10000));
    PulseTestInput::feed(
        AudioTestFiles::sine(PulseTestInput::rate(), PulseTestInput::rate(), 440, 8000));
    postButtonA(OmvoButtonReleasedNotification);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return general.recordingState() == OmvoGeneralController::Idle; }, 20000));
    const QStringList listed = OmvoRecordingsManager::sharedInstance().paths();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].startsWith(mFolder + QLatin1Char('/'))) << listed[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(listed[0]));
    EXPECT_TRUE(login.isLoginPending()) << "the keyring has not answered yet";
    EXPECT_EQ(mKeyring.prompts(), 1) << "the dialog is still the first one";
    EXPECT_LT(lateness.longestGap(), kAnswersAtOnce);

    mKeyring.unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.isLoggedIn(); }, 20000));
    EXPECT_FALSE(login.isLoginPending());
    EXPECT_EQ(mShell->kwibbelController().passwordField->text(), QStringLiteral("pw1"));
    EXPECT_EQ(mKeyring.prompts(), 1);
    EXPECT_TRUE(mDialogs.calls.isEmpty()) << mDialogs.calls.value(0).message.toStdString();
}

} // namespace
