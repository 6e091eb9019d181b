// Runs on a private session bus with a real gnome-keyring whose login keyring the test locks,
// and a prompter whose user answers the keyring's unlock dialog only when the test says so.
#include "Lateness.h"
#include "LockedKeyring.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Far below the fault's "for ever", bounded here by the user who answers after 30 s; far
// above a loaded machine's delays.
constexpr qint64 kAnswersAtOnce = 3000;

TEST(PasswordPromptTest, ReadWaitsForTheUnlockDialogWhileTheThreadGoesOn)
{
    LockedKeyring keyring(30s);
    ASSERT_TRUE(keyring.started());
    OmvoPrefs::prefs().clear();
    PasswordStore &store = PasswordStore::shared();
    store.setPassword(QStringLiteral("pw1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isBusy(); }, 20000));
    ASSERT_EQ(store.state(), PasswordStore::State::InKeyring);
    ASSERT_TRUE(keyring.lock());
    store.reload();

    Lateness lateness;
    QElapsedTimer call;
    call.start();
    store.load();
    EXPECT_LT(call.elapsed(), kAnswersAtOnce);
    ASSERT_TRUE(keyring.waitForPrompt());
    // The dialog stays; meanwhile the thread answers everything else.
    QTest::qWait(500);
    EXPECT_FALSE(store.isKnown());
    EXPECT_TRUE(store.isBusy());
    EXPECT_EQ(store.password(), QString());
    EXPECT_LT(lateness.longestGap(), kAnswersAtOnce);

    keyring.unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.isKnown(); }, 20000));
    EXPECT_EQ(store.password(), QStringLiteral("pw1"));
    EXPECT_EQ(store.state(), PasswordStore::State::InKeyring);
    EXPECT_EQ(keyring.prompts(), 1);
}

} // namespace
