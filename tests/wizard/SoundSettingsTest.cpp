// The desktop's sound settings, started as the output page's button starts them: the first
// program of the list that is installed, with the arguments that open its output devices.
#include "SoundSettings.h"
#include "StandIns.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TEST(SoundSettingsTest, PavucontrolOpensOnItsOutputDevicesTab)
{
    const StandIns standIns;
    standIns.install(QStringLiteral("pavucontrol"));
    standIns.install(QStringLiteral("gnome-control-center"));
    ASSERT_TRUE(SoundSettings::open());
    EXPECT_EQ(standIns.arguments(QStringLiteral("pavucontrol")),
              QStringList{QStringLiteral("--tab=3")});
}

TEST(SoundSettingsTest, TheDesktopsPanelWhenPavucontrolIsMissing)
{
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    // Only the stand-ins' folder, and the one tool the stand-ins use: none of the machine's own
    // sound settings is found.
    const StandIns standIns;
    const QString tools = TestEnvironment::makeFolder(QStringLiteral("tools"));
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("mv")),
                            tools + QStringLiteral("/mv")));
    qputenv("PATH", qgetenv("PATH").split(':').first() + ':' + QFile::encodeName(tools));
    EXPECT_FALSE(SoundSettings::open());
    standIns.install(QStringLiteral("gnome-control-center"));
    ASSERT_TRUE(SoundSettings::open());
    EXPECT_EQ(standIns.arguments(QStringLiteral("gnome-control-center")),
              QStringList{QStringLiteral("sound")});
}

} // namespace
