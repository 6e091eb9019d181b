// A program and the device-service library share one logging helper. This program is linked
// as the programs are (through the application core), installs its sink, and hears the lines
// that the library logs as well as its own, its diagnostics too.
#include "DeviceTestbed.h"
#include "Log.h"
#include "OmvoHIDUtils.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

TEST(LibraryLogTest, LinesLoggedInsideTheLibraryReachTheProgramsSink)
{
    DeviceTestbed bed;
    // Another program holds its node: the library logs that it cannot use the device.
    const TestDevice held = bed.plug("OMVO-USB", kVendor, kProduct, DeviceTestbed::Node::Held);
    // The system log's lines, and the library's diagnostics (debug lines).
    QStringList logged;
    QStringList diagnostics;
    Log::setSink([&](Log::Level level, const QString &line) {
        (level == Log::Level::Debug ? diagnostics : logged) << line;
    });

    Log::info(QStringLiteral("the program's own line"));
    const QString missing = TestEnvironment::root() + QStringLiteral("/missing.plist");
    ASSERT_EQ(OmvoHIDUtils::initializeHIDUtils(missing), 0);
    OmvoHIDUtils::shutDownHIDUtils();
    ASSERT_EQ(OmvoHIDUtils::initializeHIDUtils(writeCatalogue({row("OMVO-USB")})), 0);
    OmvoHIDUtils::shutDownHIDUtils();
    Log::setSink(nullptr);

    ASSERT_EQ(logged.size(), 4) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged.at(0), QStringLiteral("the program's own line"));
    EXPECT_EQ(logged.at(1), QStringLiteral("initializeHIDUtils FAILED"));
    EXPECT_THAT(logged.at(2).toStdString(), HasSubstr(missing.toStdString()));
    EXPECT_THAT(logged.at(3).toStdString(), HasSubstr(held.devnode.toStdString()));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("==== sDeviceAddedNotification called ====")))
        << diagnostics.join(QLatin1Char('\n')).toStdString();
}

} // namespace
