// Runs inside a private session bus with an unlocked gnome-keyring.
#include "OmvoPrefs.h"
#include "PasswordStore.h"
#include "Variant.h"

#include <QProcess>
#include <QTimer>

#include <thread>

#include <gtest/gtest.h>

namespace {

// Runs secret-tool on the application's keyring item, as a user would, and gives its output.
QString secretTool(const QString &action)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {action, QStringLiteral("server"), QLatin1String(Variant::kMonitorName),
                QStringLiteral("user"), QStringLiteral("Password")});
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// What the keyring holds, read by another program.
QString keyringItem()
{
    return secretTool(QStringLiteral("lookup"));
}

class PasswordKeyringTest : public testing::Test
{
protected:
    static PasswordStore &store() { return PasswordStore::shared(); }

    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        secretTool(QStringLiteral("clear"));
        ASSERT_EQ(keyringItem(), QString());
        store().reload();
    }
};

TEST_F(PasswordKeyringTest, PasswordGoesToTheKeyringAndNeverToTheSettingsFile)
{
    store().setPassword(QStringLiteral("s3cr&t pässword"));
    OmvoPrefs::prefs().sync();
    EXPECT_EQ(keyringItem(), QStringLiteral("s3cr&t pässword"));
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));

    store().reload();
    EXPECT_EQ(store().password(), QStringLiteral("s3cr&t pässword"));
    EXPECT_EQ(store().state(), PasswordStore::State::InKeyring);

    store().setPassword(QString());
    store().reload();
    EXPECT_EQ(store().state(), PasswordStore::State::NotSet);
    EXPECT_EQ(keyringItem(), QString());
}

TEST_F(PasswordKeyringTest, OlderCompressedPasswordMovesIntoTheKeyringOnce)
{
    OmvoPrefs::setData(OmvoPrefs::zCompress(QStringLiteral("old one")), OmvoPrefs::kPassword);
    OmvoPrefs::prefs().sync();

    EXPECT_EQ(store().password(), QStringLiteral("old one"));
    OmvoPrefs::prefs().sync();
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));
    EXPECT_EQ(keyringItem(), QStringLiteral("old one"));

    store().reload();
    EXPECT_EQ(store().password(), QStringLiteral("old one"));
}

// The caller waits for the keyring without an event loop of its own: a timer that is due
// meanwhile does not run in the middle of the call, and any thread may read the password.
TEST_F(PasswordKeyringTest, KeyringCallsRunNothingOfTheCallersInBetween)
{
    bool timerRan = false;
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    store().setPassword(QStringLiteral("pw"));
    store().reload();
    EXPECT_EQ(store().password(), QStringLiteral("pw"));
    EXPECT_FALSE(timerRan);

    store().reload();
    QString fromWorker;
    std::thread worker([&fromWorker] { fromWorker = store().password(); });
    worker.join();
    EXPECT_EQ(fromWorker, QStringLiteral("pw"));
}

TEST_F(PasswordKeyringTest, NoPasswordAnywhereIsNotSet)
{
    EXPECT_EQ(store().password(), QString());
    EXPECT_EQ(store().state(), PasswordStore::State::NotSet);
}

} // namespace
