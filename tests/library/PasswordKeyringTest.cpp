// Runs inside a private session bus with an unlocked gnome-keyring.
#include "KeyringPassword.h"
#include "OmvoPrefs.h"
#include "Variant.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// What the keyring holds, read by another program as a user would.
QString keyringItem()
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"),
                  QLatin1String(Variant::kMonitorName), QStringLiteral("user"),
                  QStringLiteral("Password")});
    lookup.waitForFinished();
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

class PasswordKeyringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        ASSERT_EQ(KeyringPassword(QLatin1String(Variant::kMonitorName)).write(QString()),
                  std::nullopt);
        OmvoPrefs::reloadPassword();
    }
};

TEST_F(PasswordKeyringTest, PasswordGoesToTheKeyringAndNeverToTheSettingsFile)
{
    OmvoPrefs::setPassword(QStringLiteral("s3cr&t pässword"));
    OmvoPrefs::prefs().sync();
    EXPECT_EQ(keyringItem(), QStringLiteral("s3cr&t pässword"));
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));

    OmvoPrefs::reloadPassword();
    EXPECT_EQ(OmvoPrefs::password(), QStringLiteral("s3cr&t pässword"));
    EXPECT_EQ(OmvoPrefs::passwordState(), OmvoPrefs::PasswordState::InKeyring);

    OmvoPrefs::setPassword(QString());
    OmvoPrefs::reloadPassword();
    EXPECT_EQ(OmvoPrefs::passwordState(), OmvoPrefs::PasswordState::NotSet);
    EXPECT_EQ(keyringItem(), QString());
}

TEST_F(PasswordKeyringTest, OlderCompressedPasswordMovesIntoTheKeyringOnce)
{
    OmvoPrefs::setData(OmvoPrefs::zCompress(QStringLiteral("old one")), OmvoPrefs::kPassword);
    OmvoPrefs::prefs().sync();

    EXPECT_EQ(OmvoPrefs::password(), QStringLiteral("old one"));
    OmvoPrefs::prefs().sync();
    EXPECT_FALSE(OmvoPrefs::prefs().contains(OmvoPrefs::kPassword));
    EXPECT_EQ(keyringItem(), QStringLiteral("old one"));

    OmvoPrefs::reloadPassword();
    EXPECT_EQ(OmvoPrefs::password(), QStringLiteral("old one"));
}

TEST_F(PasswordKeyringTest, NoPasswordAnywhereIsNotSet)
{
    EXPECT_EQ(OmvoPrefs::password(), QString());
    EXPECT_EQ(OmvoPrefs::passwordState(), OmvoPrefs::PasswordState::NotSet);
}

} // namespace
