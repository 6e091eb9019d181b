// Runs inside a private session bus with an unlocked gnome-keyring.
#include "OmvoPrefs.h"
#include "PasswordStore.h"
#include "Variant.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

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

    // Runs the event loop until the keyring has answered all that the store asked.
    static bool settled()
    {
        return QTest::qWaitFor([] { return !store().isBusy(); }, 20000);
    }
    // Stores text in the keyring; the store then forgets it.
    static void storedBefore(const QString &text)
    {
        store().setPassword(text);
        ASSERT_TRUE(settled());
        ASSERT_EQ(keyringItem(), text);
        store().reload();
    }
    // The password as the keyring gives it to a store that knew nothing.
    static QString readAgain()
    {
        store().reload();
        store().load();
        EXPECT_TRUE(settled());
        EXPECT_TRUE(store().isKnown());
        return store().password();
    }
};

TEST_F(PasswordKeyringTest, PasswordGoesToTheKeyringAndNeverToTheSettingsFile)
{
    store().setPassword(QStringLiteral("s3cr&t pässword"));
    EXPECT_EQ(store().password(), QStringLiteral("s3cr&t pässword")) << "known at once";
    ASSERT_TRUE(settled());
    OmvoPrefs::prefs().sync();
    EXPECT_EQ(keyringItem(), QStringLiteral("s3cr&t pässword"));
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));
    EXPECT_EQ(store().state(), PasswordStore::State::InKeyring);

    EXPECT_EQ(readAgain(), QStringLiteral("s3cr&t pässword"));
    EXPECT_EQ(store().state(), PasswordStore::State::InKeyring);

    store().setPassword(QString());
    ASSERT_TRUE(settled());
    EXPECT_EQ(keyringItem(), QString());
    EXPECT_EQ(readAgain(), QString());
    EXPECT_EQ(store().state(), PasswordStore::State::NotSet);
}

TEST_F(PasswordKeyringTest, OlderCompressedPasswordMovesIntoTheKeyringOnce)
{
    OmvoPrefs::setData(OmvoPrefs::zCompress(QStringLiteral("old one")), OmvoPrefs::kPassword);
    OmvoPrefs::prefs().sync();

    store().load();
    EXPECT_TRUE(store().isKnown()) << "the settings file gives it at once";
    EXPECT_EQ(store().password(), QStringLiteral("old one"));
    ASSERT_TRUE(settled());
    OmvoPrefs::prefs().sync();
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));
    EXPECT_EQ(keyringItem(), QStringLiteral("old one"));

    EXPECT_EQ(readAgain(), QStringLiteral("old one"));
}

// The keyring's answer comes through the event loop: the caller goes on at once, and what waits
// for the password runs once, when it is known.
TEST_F(PasswordKeyringTest, ReadAnswersThroughTheEventLoop)
{
    storedBefore(QStringLiteral("pw"));
    QSignalSpy known(&store(), &PasswordStore::known);
    QStringList heard;
    QObject context;
    store().whenKnown(&context, [&heard] { heard << store().password(); });

    EXPECT_FALSE(store().isKnown());
    EXPECT_TRUE(heard.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().isKnown(); }, 20000));
    EXPECT_EQ(heard, QStringList{QStringLiteral("pw")});
    EXPECT_EQ(known.size(), 1);

    store().whenKnown(&context, [&heard] { heard << QStringLiteral("at once"); });
    EXPECT_EQ(heard.size(), 2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(known.size(), 1);
}

// What the user sets while the keyring has not answered a read is the password; the late
// answer changes nothing.
TEST_F(PasswordKeyringTest, PasswordSetDuringAReadWinsOverItsAnswer)
{
    storedBefore(QStringLiteral("stored before"));
    store().load();
    ASSERT_TRUE(store().isBusy());
    store().setPassword(QStringLiteral("typed"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(store().password(), QStringLiteral("typed"));
    EXPECT_EQ(store().state(), PasswordStore::State::InKeyring);
    EXPECT_EQ(keyringItem(), QStringLiteral("typed"));
}

TEST_F(PasswordKeyringTest, NoPasswordAnywhereIsNotSet)
{
    EXPECT_EQ(readAgain(), QString());
    EXPECT_EQ(store().state(), PasswordStore::State::NotSet);
}

} // namespace
