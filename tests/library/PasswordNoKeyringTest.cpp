// Runs with a session bus address that leads nowhere: no keyring can be reached.
#include "Log.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"
#include "TestEnvironment.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class PasswordNoKeyringTest : public testing::Test
{
protected:
    // The store is one object for the whole process, so what one test leaves in it would reach the
    // next.
    static PasswordStore &store() { return PasswordStore::shared(); }

    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        store().reload();
        // Set after the reload, so that mLog starts with what the test itself causes; the tests
        // count its lines exactly.
        Log::setSink([this](Log::Level, const QString &line) { mLog.append(line); });
    }
    // The sink holds this fixture's address and must go before the fixture does.
    void TearDown() override { Log::setSink(nullptr); }

    // Runs the event loop until the keyring's absence has answered all that the store asked.
    static bool settled()
    {
        // False after 20 s without an answer, which the callers' ASSERT_TRUE turns into a failure.
        return QTest::qWaitFor([] { return !store().isBusy(); }, 20000);
    }

    QByteArray settingsFile() const
    {
        // Written out first, since a stale file would let the checks for an absent password pass.
        OmvoPrefs::prefs().sync();
        return TestEnvironment::readFile(OmvoPrefs::prefs().fileName());
    }

    QStringList mLog;
};

TEST_F(PasswordNoKeyringTest, PasswordIsKeptForThisProcessOnlyAndSaidSo)
{
    store().setPassword(QStringLiteral("hunter2"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(store().password(), QStringLiteral("hunter2"));
    EXPECT_EQ(store().state(), PasswordStore::State::SessionOnly);
    EXPECT_FALSE(settingsFile().contains("Password"));
    // Looks for the stored form of the value too, which would show up under any key.
    EXPECT_FALSE(settingsFile().contains(OmvoPrefs::zCompress("hunter2")));
    ASSERT_EQ(mLog.size(), 1);
    EXPECT_TRUE(mLog.first().contains(QStringLiteral("session only")))
        << mLog.first().toStdString();
    EXPECT_FALSE(mLog.first().contains(QStringLiteral("hunter2")));
}

TEST_F(PasswordNoKeyringTest, OlderPasswordStaysWhereItIsUntilAKeyringTakesIt)
{
    // Goes past the store, so that load() meets a password already in the preferences.
    OmvoPrefs::setData(OmvoPrefs::zCompress(QStringLiteral("old one")), OmvoPrefs::kPassword);
    store().load();
    ASSERT_TRUE(settled());
    EXPECT_EQ(store().password(), QStringLiteral("old one"));
    EXPECT_TRUE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));
    EXPECT_EQ(mLog.size(), 1);
    EXPECT_EQ(store().state(), PasswordStore::State::SessionOnly);
}

TEST_F(PasswordNoKeyringTest, ReadWithoutAKeyringKnowsNoPassword)
{
    store().load();
    ASSERT_TRUE(settled());
    // A read that found no keyring still counts as an answer: known, with nothing set.
    EXPECT_TRUE(store().isKnown());
    EXPECT_EQ(store().state(), PasswordStore::State::NotSet);
    EXPECT_EQ(mLog.size(), 1);
}

} // namespace
