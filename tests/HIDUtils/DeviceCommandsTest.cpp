// omvoctl watch and omvoctl devices, run as programs inside the test's umockdev testbed
// (the child inherits the preload library and the testbed's location).
#include "DeviceTestbed.h"
#include "DiesWithTest.h"
#include "NotificationRecorder.h"
#include "OmvoHIDUtils.h"
#include "ProgramRun.h"
#include "Variant.h"

#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

QString cli()
{
    return QStringLiteral(OMVO_TEST_BINARY_DIR "/bin/") + QLatin1String(Variant::kCliName);
}

// The watch lines among the monitor's diagnostics, which share standard output.
QStringList watchLines(const QByteArray &output)
{
    static const QStringList kinds = {QStringLiteral("added\t"), QStringLiteral("removed\t"),
                                      QStringLiteral("pressed\t"), QStringLiteral("released\t")};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (std::any_of(kinds.begin(), kinds.end(),
                        [&](const QString &kind) { return line.startsWith(kind); }))
            lines << line;
    }
    return lines;
}

TEST(DeviceCommandsTest, WatchPrintsEachNotificationUntilInterrupted)
{
    DeviceTestbed bed;
    const TestDevice device = bed.plug("OMVO-USB", kVendor, kProduct);
    QProcess watch;
    // It runs until told to stop; a crash of the test must not leave it running.
    dieWithTest(watch);
    QByteArray output;
    QObject::connect(&watch, &QProcess::readyReadStandardOutput,
                     [&] { output += watch.readAllStandardOutput(); });
    watch.start(cli(), {QStringLiteral("watch"), QStringLiteral("--catalogue"),
                        writeCatalogue({row("OMVO-USB")})});
    ASSERT_TRUE(watch.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return watchLines(output).size() == 1; }));

    bed.press(device, {{kKeyUp, 1}, {kKeyUp, 0}});
    ASSERT_TRUE(waitUntil([&] { return watchLines(output).size() == 3; }));
    bed.press(device, {{kKeyDown, 1}, {kKeyDown, 0}});
    ASSERT_TRUE(waitUntil([&] { return watchLines(output).size() == 5; }));
    bed.unplug(device);
    ASSERT_TRUE(waitUntil([&] { return watchLines(output).size() == 6; }));

    watch.terminate();
    ASSERT_TRUE(waitUntil([&] { return watch.state() == QProcess::NotRunning; }));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);
    EXPECT_THAT(watchLines(output), ElementsAre("added\tOMVO-USB\t0", "pressed\tOMVO-USB\t233",
                                                "released\tOMVO-USB\t233", "pressed\tOMVO-USB\t234",
                                                "released\tOMVO-USB\t234", "removed\tOMVO-USB\t0"));
}

TEST(DeviceCommandsTest, DevicesListsEveryInputNodeWithTheShippedCataloguesAnswer)
{
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    const CatalogueEntry shipped = OmvoHIDUtils::catalogueEntries().at(0);
    OmvoHIDUtils::discardCatalogue();
    DeviceTestbed bed;
    const TestDevice product = bed.plug(QByteArray::fromStdString(shipped.name.value()),
                                        shipped.vendorID, shipped.productID);
    const TestDevice other = bed.plug("USB Keyboard", 0x046d, 0xc31c);
    const ProgramRun list = runProgram(cli(), {QStringLiteral("devices")});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // The audio devices come first, then a blank line and the input devices.
    const QString &output = list.out;
    EXPECT_THAT(output.mid(output.indexOf(QLatin1String("\n\n")) + 2).split(QLatin1Char('\n')),
                ElementsAre("node\tname\tvendor\tproduct\tcatalogue",
                            QStringLiteral("%1\t%2\t0x%3\t0x%4\tyes")
                                .arg(QString::fromLatin1(product.devnode),
                                     QString::fromStdString(*shipped.name))
                                .arg(shipped.vendorID, 4, 16, QLatin1Char('0'))
                                .arg(shipped.productID, 4, 16, QLatin1Char('0')),
                            QStringLiteral("%1\tUSB Keyboard\t0x046d\t0xc31c\tno")
                                .arg(QString::fromLatin1(other.devnode)),
                            ""));
}

// An output that carries the product's USB ids is the product's; its monitor, which carries the
// same ids (PipeWire gives them to it), is an input but never the product's microphone.
TEST(DeviceCommandsTest, MonitorOfTheProductsOutputIsNotTheProducts)
{
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    const CatalogueEntry shipped = OmvoHIDUtils::catalogueEntries().at(0);
    OmvoHIDUtils::discardCatalogue();
    const QString ids = QStringLiteral("device.vendor.id=%1 device.product.id=%2")
                            .arg(shipped.vendorID, 4, 16, QLatin1Char('0'))
                            .arg(shipped.productID, 4, 16, QLatin1Char('0'));
    const auto pactl = [](const QStringList &arguments) {
        QProcess run;
        run.start(QStringLiteral("pactl"), arguments);
        run.waitForFinished();
        return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    };
    const QString module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
               QStringLiteral("sink_name=headset"), QStringLiteral("rate=48000"),
               QStringLiteral("sink_properties='device.description=Headset %1'").arg(ids)});
    ASSERT_FALSE(module.isEmpty());

    const ProgramRun list = runProgram(cli(), {QStringLiteral("devices")});
    pactl({QStringLiteral("unload-module"), module});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // The headset's rows are those at its own rate (the test's microphone runs at 44100 Hz).
    QStringList headset;
    for (const QString &line : list.out.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 5 && fields[2] == QLatin1String("48000"))
            headset << fields[0] + QLatin1Char(' ') + fields[3];
    }
    EXPECT_THAT(headset, testing::UnorderedElementsAre("output yes", "input no"))
        << list.out.toStdString();
}

} // namespace
