// The button pictures of the wizard's last page, lit by a product device's real button events
// (the device service over a umockdev testbed).
#include "DeviceTestbed.h"
#include "OmvoHIDUtils.h"
#include "OmvoImageView.h"
#include "OmvoNotification.h"
#include "OmvoNotificationCenter.h"
#include "WzButtonsController.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class ButtonsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The catalogue has to list the model before a test plugs it in; a result other than 0
        // stops the test here.
        ASSERT_EQ(OmvoHIDUtils::initializeHIDUtils(writeCatalogue({row("OMVO-USB")})), 0);
    }
    void TearDown() override { OmvoHIDUtils::shutDownHIDUtils(); }

    // The pictures show (A lit, B lit) once the events have arrived.
    void expectLit(bool a, bool b)
    {
        // Runs the event loop until both pictures match, for at most 5 seconds, and prints the
        // state they were left in if they never do.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return controller.buttonA->activated() == a && controller.buttonB->activated() == b;
            },
            5000))
            << "A " << controller.buttonA->activated() << ", B " << controller.buttonB->activated();
    }

    // Members are built before SetUp() runs, so the testbed is there when the HID service starts.
    // The controller comes after the page it is given and is destroyed before it.
    DeviceTestbed bed;
    QWidget page;
    WzButtonsController controller{&page};
};

TEST_F(ButtonsTest, EachPictureFollowsItsButtonAlsoWhenBothAreHeld)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    // Both pictures start dark, so the next check would pass at once; the pause gives a wrong
    // lighting on plugging in time to show.
    QTest::qWait(100);
    expectLit(false, false);
    bed.press(device, {{kKeyUp, 1}});
    expectLit(true, false);
    bed.press(device, {{kKeyDown, 1}});
    expectLit(true, true);
    // Up lights A and down lights B. Letting go of up while down is held must darken A alone.
    bed.press(device, {{kKeyUp, 0}});
    expectLit(false, true);
    bed.press(device, {{kKeyDown, 0}});
    expectLit(false, false);
}

TEST_F(ButtonsTest, AnyUsageButAsLightsButtonB)
{
    OmvoNotificationCenter &center = OmvoNotificationCenter::defaultCenter();
    for (int usage : {kOmvoUsageButtonB, 7}) {
        center.postNotificationName(QLatin1String(OmvoButtonPressedNotification),
                                    OmvoNotification(QStringLiteral("OMVO-USB"), usage));
        // Checked without waiting, so posting has to reach the controller before it returns.
        EXPECT_TRUE(controller.buttonB->activated());
        EXPECT_FALSE(controller.buttonA->activated());
        center.postNotificationName(QLatin1String(OmvoButtonReleasedNotification),
                                    OmvoNotification(QStringLiteral("OMVO-USB"), usage));
        EXPECT_FALSE(controller.buttonB->activated());
    }
    // The added and removed notifications light nothing.
    center.postNotificationName(QLatin1String(OmvoDeviceAddedNotification),
                                OmvoNotification(QStringLiteral("OMVO-USB")));
    EXPECT_FALSE(controller.buttonA->activated() || controller.buttonB->activated());
}

} // namespace
