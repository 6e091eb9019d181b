// The device monitor over umockdev: the real libudev enumeration and hot-plug monitor and the
// real evdev reads, against a testbed of USB input devices.
#include "DeviceTestbed.h"
#include "Log.h"
#include "NotificationRecorder.h"
#include "OmvoHIDUtils.h"
#include "TestEnvironment.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

class DeviceMonitorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The service's diagnostics are debug lines; the rest is what the system log gets.
        Log::setSink([this](Log::Level level, const QString &line) {
            std::lock_guard lock(mLinesMutex);
            (level == Log::Level::Debug ? mDiagnostics : mLogged) << line;
        });
    }
    void TearDown() override
    {
        OmvoHIDUtils::shutDownHIDUtils();
        Log::setSink(nullptr);
        EXPECT_TRUE(recorder.allOnMainThread());
    }

    int32_t start(const QList<QByteArray> &rows = {row("OMVO-USB")})
    {
        return OmvoHIDUtils::initializeHIDUtils(writeCatalogue(rows));
    }

    // The diagnostics so far, which the service's thread adds to.
    QStringList diagnostics()
    {
        std::lock_guard lock(mLinesMutex);
        return mDiagnostics;
    }

    DeviceTestbed bed;
    NotificationRecorder recorder;
    std::mutex mLinesMutex;
    QStringList mLogged;
    QStringList mDiagnostics;
};

TEST_F(DeviceMonitorTest, PresentDeviceGivesTheWholeOrderWithItsDiagnostics)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    // Announced while the service starts, before the event loop runs.
    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0"));

    bed.press(device, {{kKeyUp, 1}});
    bed.press(device, {{kKeyUp, 0}});
    bed.press(device, {{kKeyDown, 1}});
    bed.press(device, {{kKeyDown, 0}});
    recorder.waitFor(5);
    bed.unplug(device);
    recorder.waitFor(6);
    const QStringList lines = diagnostics();

    EXPECT_THAT(recorder.seen(),
                ElementsAre("added OMVO-USB 0", "pressed OMVO-USB 233", "released OMVO-USB 233",
                            "pressed OMVO-USB 234", "released OMVO-USB 234", "removed OMVO-USB 0"));
    EXPECT_THAT(lines, ElementsAreArray({
                           "==== sDeviceAddedNotification called ====",
                           "\tfound device \"OMVO-USB\" vendorID 3468 productID 12",
                           "\tDevice \"OMVO-USB\" matched, trying to construct object...",
                           "\t\tCHIDDevice::ctor called",
                           "\t\tCHIDDevice::ctor finished",
                           "==== sDeviceAddedNotification finished ====",
                           "",
                           "Device \"OMVO-USB\" button \"VolumeIncrement\" pressed",
                           "Device \"OMVO-USB\" button \"VolumeIncrement\" released",
                           "Device \"OMVO-USB\" button \"VolumeDecrement\" pressed",
                           "Device \"OMVO-USB\" button \"VolumeDecrement\" released",
                           "==== sDeviceNotification called  with message 0Xe0000010====",
                           "\tDevice \"OMVO-USB\" unplugged",
                           "\tCHIDDevice::dtor called",
                           "\tCHIDDevice::dtor finished",
                           "==== sDeviceNotification finished ====",
                           "",
                       }));
}

TEST_F(DeviceMonitorTest, PluggedUnpluggedAndReplugged)
{
    ASSERT_EQ(start(), 0);
    EXPECT_THAT(recorder.seen(), IsEmpty());

    const TestDevice first = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_TRUE(recorder.waitFor(1));
    bed.unplug(first);
    ASSERT_TRUE(recorder.waitFor(2));
    // Plugged in again: a new object with a new added notification, and its buttons work.
    const TestDevice again = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_TRUE(recorder.waitFor(3));
    bed.press(again, {{kKeyUp, 1}});
    ASSERT_TRUE(recorder.waitFor(4));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0", "removed OMVO-USB 0",
                                             "added OMVO-USB 0", "pressed OMVO-USB 233"));
}

TEST_F(DeviceMonitorTest, EventsWaitingTogetherArriveInOrderAndRepeatsPostNothing)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    recorder.clear();

    // One batch: one wake-up of the event loop drains them all. Other keys are not ours; the
    // auto-repeat (2) of a held button is no new press, and any other non-zero value is one.
    bed.press(device, {{kKeyUp, 1},
                       {kKeyUp, 2},
                       {kKeyDown, 1},
                       {30, 1},
                       {kKeyUp, 2},
                       {kKeyUp, 0},
                       {kKeyDown, 2},
                       {kKeyDown, -1},
                       {kKeyDown, 0},
                       {30, 0}});
    ASSERT_TRUE(recorder.waitFor(5));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(),
                ElementsAre("pressed OMVO-USB 233", "pressed OMVO-USB 234", "released OMVO-USB 233",
                            "pressed OMVO-USB 234", "released OMVO-USB 234"));
}

// A held button in click mode: the repeats that follow the press must not toggle the take.
TEST_F(DeviceMonitorTest, HoldingAButtonGivesOnePressAndOneRelease)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    recorder.clear();

    bed.press(device, {{kKeyUp, 1}});
    ASSERT_TRUE(recorder.waitFor(1));
    for (int i = 0; i < 5; ++i)
        bed.press(device, {{kKeyUp, 2}});
    bed.press(device, {{kKeyUp, 0}});
    ASSERT_TRUE(recorder.waitFor(2));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(), ElementsAre("pressed OMVO-USB 233", "released OMVO-USB 233"));
}

struct DropCase
{
    const char *name;
    std::vector<KeyEvent> lost;  // to the drop, while button A was held
    std::vector<KeyEvent> after; // each its own report
    std::vector<const char *> seen;
};

void PrintTo(const DropCase &c, std::ostream *out)
{
    *out << c.name;
}

class DeviceDropTest : public DeviceMonitorTest, public testing::WithParamInterface<DropCase>
{
};

// Under load the kernel's event buffer can overflow and key events be lost: the state read after
// the drop gives what changed, so a lost release still ends a push-to-talk press, and a key still
// held stays held.
TEST_P(DeviceDropTest, TheKeyStateAfterTheDropIsDelivered)
{
    const DropCase &c = GetParam();
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    recorder.clear();

    bed.press(device, {{kKeyUp, 1}});
    ASSERT_TRUE(recorder.waitFor(1));
    const int reads = bed.keyStateReads(device);
    bed.dropEvents(device, c.lost);
    ASSERT_TRUE(waitUntil([&] { return bed.keyStateReads(device) > reads; }))
        << "the key state was not read after the drop";
    for (const KeyEvent &event : c.after)
        bed.press(device, {event});
    ASSERT_TRUE(recorder.waitFor(int(c.seen.size())));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(), ElementsAreArray(c.seen));
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DeviceDropTest,
    testing::Values(
        DropCase{"ReleaseLost",
                 {{kKeyUp, 0}},
                 {{kKeyDown, 1}},
                 {"pressed OMVO-USB 233", "released OMVO-USB 233", "pressed OMVO-USB 234"}},
        DropCase{"HeldKeyStaysDown",
                 {},
                 {{kKeyDown, 1}, {kKeyUp, 0}},
                 {"pressed OMVO-USB 233", "pressed OMVO-USB 234", "released OMVO-USB 233"}},
        DropCase{"PressLost",
                 {{kKeyDown, 1}},
                 {{kKeyDown, 0}},
                 {"pressed OMVO-USB 233", "pressed OMVO-USB 234", "released OMVO-USB 234"}}),
    [](const auto &instance) { return std::string(instance.param.name); });

// A device with several HID interfaces has an event node for each; only a node that reports
// both button keys is taken, so the device is added and removed once, whether it was there at
// the start or arrives later.
TEST_F(DeviceMonitorTest, OfADeviceWithSeveralNodesOnlyTheButtonNodeIsTaken)
{
    // A keyboard-like node, one with a single button key, and the one with both (and mute).
    // Few nodes: the testbed's uevents wait in a datagram queue of about ten.
    const QList<DeviceTestbed::Keys> nodes = {{30, 31, 32}, {kKeyUp}, {113, kKeyDown, kKeyUp}};
    const QList<TestDevice> present = bed.plugNodes("OMVO-USB", kVendor, kProduct, nodes);
    ASSERT_EQ(start(), 0);
    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0"));

    const QList<TestDevice> later = bed.plugNodes("OMVO-USB", kVendor, kProduct, nodes);
    ASSERT_TRUE(recorder.waitFor(2));
    // The keys of the other nodes are not read: they were neither opened nor grabbed.
    for (const TestDevice &node : present)
        bed.press(node, {{kKeyUp, 1}});
    ASSERT_TRUE(recorder.waitFor(3));
    for (const TestDevice &node : present)
        bed.unplug(node);
    ASSERT_TRUE(recorder.waitFor(4));
    for (const TestDevice &node : later)
        bed.unplug(node);
    ASSERT_TRUE(recorder.waitFor(5));
    NotificationRecorder::settle();
    const QStringList lines = diagnostics();

    EXPECT_THAT(recorder.seen(),
                ElementsAre("added OMVO-USB 0", "added OMVO-USB 0", "pressed OMVO-USB 233",
                            "removed OMVO-USB 0", "removed OMVO-USB 0"));
    EXPECT_EQ(lines.filter(QStringLiteral("found device")).size(), 2 * nodes.size());
    EXPECT_EQ(lines.filter(QStringLiteral("CHIDDevice::ctor called")).size(), 2);
    EXPECT_THAT(mLogged, IsEmpty());
}

TEST_F(DeviceMonitorTest, EqualCookiesReportButtonB)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start({row("OMVO-USB", kVendor, kProduct, kKeyDown, kKeyDown)}), 0);
    recorder.clear();

    bed.press(device, {{kKeyUp, 1}, {kKeyDown, 1}, {kKeyDown, 0}});
    ASSERT_TRUE(recorder.waitFor(2));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(), ElementsAre("pressed OMVO-USB 234", "released OMVO-USB 234"));
}

TEST_F(DeviceMonitorTest, DevicesTheCatalogueDoesNotTakeAreOnlyFound)
{
    const TestDevice other = bed.plug("USB Keyboard", 0x046d, 0xc31c);
    const TestDevice lowerCase = bed.plug("omvo-usb", kVendor, kProduct);
    const TestDevice otherId = bed.plug("OMVO-USB", kVendor, kProduct + 1);
    ASSERT_EQ(start(), 0);
    for (const TestDevice &device : {other, lowerCase, otherId})
        bed.press(device, {{kKeyUp, 1}});
    NotificationRecorder::settle();
    const QStringList lines = diagnostics();

    EXPECT_THAT(recorder.seen(), IsEmpty());
    EXPECT_EQ(lines.filter(QStringLiteral("found device")).size(), 3);
    EXPECT_THAT(lines.filter(QStringLiteral("matched")), IsEmpty());
    EXPECT_THAT(lines.filter(QStringLiteral("pressed")), IsEmpty());
}

TEST_F(DeviceMonitorTest, TwoDevicesOfOneModelAreMonitoredApart)
{
    const TestDevice first = bed.plug("OMVO-USB", kVendor, kProduct);
    const TestDevice second = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0", "added OMVO-USB 0"));
    recorder.clear();

    bed.press(first, {{kKeyUp, 1}});
    ASSERT_TRUE(recorder.waitFor(1));
    bed.press(second, {{kKeyDown, 1}});
    ASSERT_TRUE(recorder.waitFor(2));
    bed.unplug(first);
    ASSERT_TRUE(recorder.waitFor(3));
    bed.press(second, {{kKeyDown, 0}});
    ASSERT_TRUE(recorder.waitFor(4));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(), ElementsAre("pressed OMVO-USB 233", "pressed OMVO-USB 234",
                                             "removed OMVO-USB 0", "released OMVO-USB 234"));
}

TEST_F(DeviceMonitorTest, WithoutCatalogueTheMonitorRunsAndReportsNothing)
{
    const TestDevice present = bed.plug("OMVO-USB", kVendor, kProduct);
    EXPECT_EQ(OmvoHIDUtils::initializeHIDUtils(TestEnvironment::root() + QStringLiteral("/none")),
              0);
    const TestDevice later = bed.plug("OMVO-USB", kVendor, kProduct);
    bed.press(present, {{kKeyUp, 1}});
    NotificationRecorder::settle();
    const QStringList lines = diagnostics();

    EXPECT_THAT(recorder.seen(), IsEmpty());
    EXPECT_EQ(lines.filter(QStringLiteral("found device \"OMVO-USB\"")).size(), 2);
    EXPECT_THAT(lines.filter(QStringLiteral("matched")), IsEmpty());
    EXPECT_TRUE(mLogged.contains(QStringLiteral("initializeHIDUtils FAILED")));
    EXPECT_FALSE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("OMVO-USB")));
}

struct OpenFailure
{
    const char *what;
    DeviceTestbed::Node node;
    int error;
};

class DeviceOpenFailureTest : public DeviceMonitorTest,
                              public testing::WithParamInterface<OpenFailure>
{
};

// A node that is gone between discovery and open, and one whose exclusive grab fails: the
// error lines with the same status, a log line naming the device, nothing posted.
TEST_P(DeviceOpenFailureTest, GivesTheErrorLinesAndNoNotification)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct, GetParam().node);
    ASSERT_EQ(start(), 0);
    bed.unplug(device);
    NotificationRecorder::settle();
    const QStringList lines = diagnostics();

    const QString status = QString::number(GetParam().error, 16);
    EXPECT_THAT(recorder.seen(), IsEmpty());
    EXPECT_THAT(lines,
                testing::Contains(QStringLiteral("CHIDDevice::ctor ERROR %1 opening HID interface")
                                      .arg(status.rightJustified(8, QLatin1Char('0')))));
    EXPECT_THAT(lines,
                testing::Contains(QStringLiteral("Constructor thrown exception 0x%1").arg(status)));
    EXPECT_THAT(lines.filter(QStringLiteral("ctor finished")), IsEmpty());
    EXPECT_THAT(lines.filter(QStringLiteral("sDeviceNotification")), IsEmpty());
    ASSERT_EQ(mLogged.size(), 1);
    EXPECT_THAT(mLogged.first().toStdString(), HasSubstr("\"OMVO-USB\""));
    EXPECT_THAT(mLogged.first().toStdString(), HasSubstr(device.devnode.toStdString()));
    EXPECT_THAT(mLogged.first().toStdString(), HasSubstr(strerror(GetParam().error)));
}

INSTANTIATE_TEST_SUITE_P(Nodes, DeviceOpenFailureTest,
                         testing::Values(OpenFailure{"Gone", DeviceTestbed::Node::Missing, ENOENT},
                                         OpenFailure{"HeldByAnother", DeviceTestbed::Node::Held,
                                                     EBUSY}),
                         [](const auto &instance) { return std::string(instance.param.what); });

TEST_F(DeviceMonitorTest, ANodeThatGivesPartOfAnEventCountsAsRemoved)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    bed.sendRaw(device, QByteArray(10, '\1'));
    ASSERT_TRUE(recorder.waitFor(2));
    // The uevent that follows finds nothing left to remove.
    bed.unplug(device);
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0", "removed OMVO-USB 0"));
}

TEST_F(DeviceMonitorTest, OddNamesAndMissingKeysAreHandledWithTheDefaults)
{
    const QByteArray longName(300, 'L');
    bed.plug(longName, kVendor, kProduct);
    bed.plug("OMVO\xff\xfe-USB", kVendor, kProduct);
    const TestDevice noCookies = bed.plug("Cookieless", kVendor, kProduct);
    // The name is kept to 255 bytes, and so compared; the cookie-less row reads both as 0.
    ASSERT_EQ(start({row(longName.left(255)), row("OMVO-USB"),
                     "<dict><key>name</key><string>Cookieless</string><key>vendorID</key>"
                     "<integer>3468</integer><key>productID</key><integer>12</integer></dict>"}),
              0);
    bed.press(noCookies, {{kKeyUp, 1}, {kKeyDown, 1}});
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(),
                ElementsAre(QStringLiteral("added %1 0").arg(QString(longName.left(255))),
                            "added Cookieless 0"));
}

TEST_F(DeviceMonitorTest, ModalMomentHoldsNotificationsAndReplaysThemInOrder)
{
    const TestDevice first = bed.plug("OMVO-USB", kVendor, kProduct);
    const TestDevice second = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    recorder.clear();

    {
        OmvoHIDUtils::beginModalMoment(); // outer
        OmvoHIDUtils::beginModalMoment(); // inner
        bed.press(first, {{kKeyUp, 1}});
        NotificationRecorder::settle();
        bed.press(second, {{kKeyDown, 1}});
        NotificationRecorder::settle();
        bed.unplug(second);
        NotificationRecorder::settle();
        OmvoHIDUtils::endModalMoment(); // inner
        const TestDevice third = bed.plug("OMVO-USB", kVendor, kProduct);
        NotificationRecorder::settle();
        bed.press(first, {{kKeyUp, 0}});
        NotificationRecorder::settle();
        EXPECT_THAT(recorder.seen(), IsEmpty());
        OmvoHIDUtils::endModalMoment(); // outer
    }
    // Delivered from the event loop once the moment is over, not from inside its end.
    EXPECT_THAT(recorder.seen(), IsEmpty());
    ASSERT_TRUE(recorder.waitFor(5));
    NotificationRecorder::settle();

    EXPECT_THAT(recorder.seen(),
                ElementsAre("pressed OMVO-USB 233", "pressed OMVO-USB 234", "removed OMVO-USB 0",
                            "added OMVO-USB 0", "released OMVO-USB 233"));
}

TEST_F(DeviceMonitorTest, ModalMomentKeepsTheFirstTenButtonEventsOfADevice)
{
    const TestDevice busy = bed.plug("OMVO-USB", kVendor, kProduct);
    const TestDevice quiet = bed.plug("OMVO-USB", kVendor, kProduct);
    ASSERT_EQ(start(), 0);
    recorder.clear();

    OmvoHIDUtils::beginModalMoment();
    for (int i = 0; i < 8; ++i)
        bed.press(busy, {{kKeyUp, 1}, {kKeyUp, 0}});
    bed.press(quiet, {{kKeyDown, 1}});
    NotificationRecorder::settle();
    bed.unplug(busy);
    NotificationRecorder::settle();
    OmvoHIDUtils::endModalMoment();
    ASSERT_TRUE(recorder.waitFor(12));
    NotificationRecorder::settle();

    QStringList expected;
    for (int i = 0; i < 5; ++i)
        expected << "pressed OMVO-USB 233"
                 << "released OMVO-USB 233";
    expected << "pressed OMVO-USB 234"
             << "removed OMVO-USB 0";
    EXPECT_EQ(recorder.seen(), expected);
}

// The process's open file descriptors (the testbed's own stay the same meanwhile).
int openDescriptors()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST_F(DeviceMonitorTest, AfterShutDownNothingIsReportedAndLookupsAnswerNo)
{
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    // One held by another program: opened, refused the grab, closed again.
    bed.plug("OMVO-USB", kVendor, kProduct, DeviceTestbed::Node::Held);
    const int descriptors = openDescriptors();
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("OMVO-USB")));
    OmvoHIDUtils::shutDownHIDUtils();
    NotificationRecorder::settle();
    EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor outlived the service";

    bed.press(device, {{kKeyUp, 1}});
    bed.plug("OMVO-USB", kVendor, kProduct);
    NotificationRecorder::settle();
    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0"));
    EXPECT_FALSE(OmvoHIDUtils::isOmvoDeviceByName(QStringLiteral("OMVO-USB")));
    int32_t dec = -1, inc = -1;
    EXPECT_FALSE(OmvoHIDUtils::isOmvoDevice("OMVO-USB", kVendor, kProduct, &dec, &inc));
    EXPECT_EQ(dec, 0);
    EXPECT_EQ(inc, 0);

    // The node was let go: a new start takes both devices again.
    recorder.clear();
    ASSERT_EQ(start(), 0);
    EXPECT_THAT(recorder.seen(), ElementsAre("added OMVO-USB 0", "added OMVO-USB 0"));
}

TEST_F(DeviceMonitorTest, InputDevicesListsTheNodesWithTheCataloguesAnswer)
{
    const TestDevice product = bed.plug("OMVO-USB", kVendor, kProduct);
    const TestDevice other = bed.plug("USB Keyboard", 0x046d, 0xc31c);
    // The product's second node, without the buttons, is listed but not taken.
    const TestDevice keypad = bed.plugNodes("OMVO-USB", kVendor, kProduct, {{30, 31}}).first();
    OmvoHIDUtils::loadCatalogueFrom(writeCatalogue({row("OMVO-USB")}));

    const std::vector<OmvoInputDevice> devices = OmvoHIDUtils::inputDevices();
    ASSERT_EQ(devices.size(), 3u);
    QStringList nodes;
    for (const OmvoInputDevice &device : devices) {
        nodes << device.devnode;
        const bool isOther = device.devnode == QString::fromLatin1(other.devnode);
        EXPECT_EQ(device.name,
                  isOther ? QStringLiteral("USB Keyboard") : QStringLiteral("OMVO-USB"));
        EXPECT_EQ(device.vendorID, isOther ? 0x046d : kVendor);
        EXPECT_EQ(device.productID, isOther ? 0xc31c : kProduct);
        EXPECT_EQ(device.accepted, device.devnode == QString::fromLatin1(product.devnode));
    }
    EXPECT_THAT(nodes, testing::UnorderedElementsAre(QString::fromLatin1(product.devnode),
                                                     QString::fromLatin1(other.devnode),
                                                     QString::fromLatin1(keypad.devnode)));
}

} // namespace
