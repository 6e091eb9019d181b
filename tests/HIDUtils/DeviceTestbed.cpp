// GLib names a field "signals", which Qt defines as a keyword: GLib comes first.
#include <umockdev.h>

#include "DeviceTestbed.h"

#include "TestEnvironment.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <linux/input.h>

#include <cerrno>
#include <unistd.h>

namespace {

// What the device service and libevdev ask of an evdev node beyond reading it: version, ids,
// name, the event types and keys it reports, and the key state (every key up).
QByteArray ioctlRecord(const QByteArray &devnode, const DeviceTestbed::Keys &keys)
{
    // One bit for each key code up to KEY_MAX (0x2ff): 767 / 8 + 1 = 96 bytes.
    constexpr int kKeyBytes = KEY_MAX / 8 + 1;
    QByteArray keyBits(kKeyBytes, '\0');
    // Code 115 sets bit 3 of byte 14 and code 114 bit 2 of the same byte, so the two button keys
    // together give 0x0C there.
    for (uint16_t key : keys)
        keyBits[key / 8] = static_cast<char>(keyBits[key / 8] | (1 << (key % 8)));
    // Differs on purpose of the lookup from the USB product string: the tests expect notifications
    // with the product's name, which addUsbDevice puts in sysfs.
    const QByteArray name("Test Consumer Control");
    // A request, the size the node answers with, and its bytes.
    auto answer = [](const QByteArray &request, qsizetype size, const QByteArray &bytes) {
        return request + " " + QByteArray::number(size) + " " + bytes.toHex().toUpper();
    };
    auto zeros = [](int size) { return QByteArray(size, '\0'); };
    // The ids answered here are fixed and do not follow the vendor and product given to plug;
    // those are in the sysfs attributes of the USB device.
    QByteArrayList lines{
        "@DEV " + devnode + " (evdev)",
        "EVIOCGVERSION 0 01000100",
        "EVIOCGID 0 0300D80C0C000100",
        // libevdev asks with 255-byte buffers for the texts: the answer's length is its own.
        answer("EVIOCGNAME(0)", name.size() + 1, name.leftJustified(255, '\0')),
        answer("EVIOCGPHYS(0)", 1, zeros(255)),
        answer("EVIOCGUNIQ(0)", 1, zeros(255)),
        answer("EVIOCGPROP(0)", 8, zeros(8)),
        answer("EVIOCGBIT(0)", 8, QByteArray("\x03").leftJustified(8, '\0')), // EV_SYN, EV_KEY
        answer("EVIOCGBIT(1)", kKeyBytes, keyBits),
        answer("EVIOCGKEY(0)", kKeyBytes, zeros(kKeyBytes)),
        answer("EVIOCGLED(0)", 8, zeros(8)),
        answer("EVIOCGSW(0)", 8, zeros(8)),
    };
    // The node declares EV_SYN and EV_KEY alone, so the code bitmaps of these other types are
    // answered empty.
    for (const auto &[type, size] : {std::pair{EV_REL, 8},
                                     {EV_ABS, 8},
                                     {EV_MSC, 8},
                                     {EV_SW, 8},
                                     {EV_LED, 8},
                                     {EV_SND, 8},
                                     {EV_REP, 8},
                                     {EV_FF, 16}})
        lines << answer("EVIOCGBIT(" + QByteArray::number(type) + ")", size, zeros(size));
    return lines.join('\n') + '\n';
}

// The node of a device that another program has grabbed: EVIOCGRAB fails as the kernel's does.
gboolean refuseGrab(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer)
{
    // FALSE leaves a request unhandled here; this handler decides nothing but the grab.
    if (umockdev_ioctl_client_get_request(client) != EVIOCGRAB)
        return FALSE;
    // The caller sees -1 with errno EBUSY, the status the HeldByAnother case looks for in the
    // error lines.
    umockdev_ioctl_client_complete(client, -1, EBUSY);
    return TRUE;
}

} // namespace

// The name goes into the XML as it stands, without escaping, so a name with & or < would break the
// catalogue.
QByteArray row(const QByteArray &name, int vendor, int product, int decrement, int increment)
{
    return "<dict><key>name</key><string>" + name + "</string>" + "<key>vendorID</key><integer>" +
           QByteArray::number(vendor) + "</integer>" + "<key>productID</key><integer>" +
           QByteArray::number(product) + "</integer>" +
           "<key>cookieVolumeDecrement</key><integer>" + QByteArray::number(decrement) +
           "</integer><key>cookieVolumeIncrement</key><integer>" + QByteArray::number(increment) +
           "</integer></dict>";
}

// Each call uses the same path, so a test has one catalogue at a time. An empty list still gives a
// well-formed plist with an empty array.
QString writeCatalogue(const QList<QByteArray> &rows)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (const QByteArray &r : rows)
        xml += r;
    xml += "</array></plist>\n";
    return TestEnvironment::writeFile(TestEnvironment::root() + QStringLiteral("/Devices.plist"),
                                      xml);
}

DeviceTestbed::DeviceTestbed() : mTestbed(umockdev_testbed_new())
{
    // Without the preload library the testbed is not what libudev sees.
    if (!umockdev_in_mock_environment())
        ADD_FAILURE() << "not running under umockdev-wrapper";
}

// The fixture's TearDown stops the service before its members are destroyed, so the monitor no
// longer runs when the testbed is released.
DeviceTestbed::~DeviceTestbed()
{
    g_object_unref(mTestbed);
}

TestDevice DeviceTestbed::plug(const QByteArray &product, uint16_t vendor, uint16_t productId,
                               Node node)
{
    return addNode(addUsbDevice(product, vendor, productId), {kKeyDown, kKeyUp}, node);
}

// The nodes share one USB parent, and with it the product name and ids; only their keys tell them
// apart. The result keeps the order of the entries.
QList<TestDevice> DeviceTestbed::plugNodes(const QByteArray &product, uint16_t vendor,
                                           uint16_t productId, const QList<Keys> &nodes)
{
    const QByteArray usb = addUsbDevice(product, vendor, productId);
    QList<TestDevice> devices;
    for (const Keys &keys : nodes)
        devices << addNode(usb, keys, Node::Evdev);
    return devices;
}

// A failure marks the test as failed but does not stop it, so addNode checks the result before it
// sets up a node.
bool DeviceTestbed::add(const QByteArray &description)
{
    GError *error = nullptr;
    if (umockdev_testbed_add_from_string(mTestbed, description.constData(), &error))
        return true;
    ADD_FAILURE() << "umockdev: " << error->message;
    g_error_free(error);
    return false;
}

QByteArray DeviceTestbed::addUsbDevice(const QByteArray &product, uint16_t vendor,
                                       uint16_t productId)
{
    // The number only goes up, so a replugged device, or a second one of the same model, gets a
    // sysfs path of its own.
    const QByteArray usb = "/devices/pci0000:00/usb" + QByteArray::number(++mNextDevice);
    add("P: " + usb +
        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
        "A: idVendor=" +
        QByteArray::number(vendor, 16).rightJustified(4, '0') +
        "\nA: idProduct=" + QByteArray::number(productId, 16).rightJustified(4, '0') + "\n");
    // Any bytes, as a device may report them; read when a node of the device is looked at.
    umockdev_testbed_set_attribute_binary(
        mTestbed, ("/sys" + usb).constData(), "product",
        reinterpret_cast<guint8 *>(const_cast<char *>(product.constData())),
        static_cast<gint>(product.size()));
    return usb;
}

TestDevice DeviceTestbed::addNode(const QByteArray &usb, const Keys &keys, Node node)
{
    // Counted across all devices of the testbed: the first node is input1 and event101, with
    // device number 13:165 (64 + 100 + 1).
    const int n = ++mNextNode;
    const QByteArray input = usb + "/input" + QByteArray::number(n);
    const QByteArray event = "event" + QByteArray::number(100 + n);
    TestDevice device{"/sys" + input + "/" + event, "/dev/input/" + event};

    // The input device with its key capabilities as the kernel prints them: words of an
    // unsigned long, the most significant first.
    constexpr int kWordBits = sizeof(unsigned long) * 8;
    // Starts with one word, so a node without keys still prints "0".
    QList<unsigned long> words(1, 0);
    for (uint16_t key : keys) {
        // With 64-bit words, codes 114 and 115 fall in word 1 as bits 50 and 51, and the file
        // reads "c000000000000 0".
        if (words.size() <= key / kWordBits)
            words.resize(key / kWordBits + 1, 0);
        words[key / kWordBits] |= 1ul << (key % kWordBits);
    }
    QByteArrayList bitmap;
    for (auto word = words.crbegin(); word != words.crend(); ++word)
        bitmap << QByteArray::number(static_cast<qulonglong>(*word), 16);
    QByteArray description =
        "P: " + input + "\nE: SUBSYSTEM=input\nA: capabilities/key=" + bitmap.join(' ') + "\n\n";

    // The description wants the path without its leading "/sys", which mid(4) cuts off.
    description += "P: " + device.syspath.mid(4) + "\n";
    // Without the N: line no node is created, yet DEVNAME below still names it, so opening it
    // fails with ENOENT.
    if (node != Node::Missing)
        description += "N: input/" + event + "\n";
    description +=
        "E: SUBSYSTEM=input\nE: DEVNAME=" + device.devnode +
        "\nE: ID_INPUT=1\nE: ID_INPUT_KEY=1\nA: dev=13:" + QByteArray::number(64 + 100 + n) + "\n";
    if (!add(description))
        return device;

    GError *error = nullptr;
    if (node == Node::Held) {
        UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
        g_signal_connect(handler, "handle-ioctl", G_CALLBACK(refuseGrab), nullptr);
        if (!umockdev_testbed_attach_ioctl(mTestbed, device.devnode.constData(), handler, &error)) {
            ADD_FAILURE() << "umockdev: " << error->message;
            g_error_free(error);
        }
        // Gives back the reference from umockdev_ioctl_base_new, whether or not the attach
        // succeeded.
        g_object_unref(handler);
    } else if (node == Node::Evdev) {
        QTemporaryFile record;
        record.open();
        record.write(ioctlRecord(device.devnode, keys));
        // The library reads the record by file name, so buffered bytes must be on disk first. The
        // file is deleted at the end of this block, after the load.
        record.flush();
        if (!umockdev_testbed_load_ioctl(mTestbed, device.devnode.constData(),
                                         record.fileName().toLocal8Bit().constData(), &error)) {
            ADD_FAILURE() << "umockdev: " << error->message;
            g_error_free(error);
        }
    }
    return device;
}

void DeviceTestbed::unplug(const TestDevice &device)
{
    // The uevent goes out while the node's sysfs entry still exists. Only the event node is
    // removed afterwards; its USB parent stays.
    umockdev_testbed_uevent(mTestbed, device.syspath.constData(), "remove");
    umockdev_testbed_remove_device(mTestbed, device.syspath.constData());
}

// The whole batch goes out in a single write, so that the reader can find all events waiting at
// once. Each key event makes two records and the batch one more: ten key events give 21.
void DeviceTestbed::press(const TestDevice &device, std::initializer_list<KeyEvent> events)
{
    QByteArray bytes;
    auto append = [&bytes](uint16_t type, uint16_t code, int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        bytes.append(reinterpret_cast<const char *>(&event), sizeof event);
    };
    for (const KeyEvent &key : events) {
        append(EV_MSC, MSC_SCAN, 0xC00E9); // the scan code a HID device sends first
        append(EV_KEY, key.code, key.value);
    }
    append(EV_SYN, SYN_REPORT, 0);
    sendRaw(device, bytes);
}

// Presses never change the recorded key state, so a key held before the drop reads as up
// afterwards, which is what turns into its release.
void DeviceTestbed::dropEvents(const TestDevice &device)
{
    input_event event{};
    event.type = EV_SYN;
    event.code = SYN_DROPPED;
    sendRaw(device, QByteArray(reinterpret_cast<const char *>(&event), sizeof event));
}

// The assertions leave only this function, not the calling test. A node that was unplugged or
// never created has no descriptor and fails the first; a short write fails the second.
void DeviceTestbed::sendRaw(const TestDevice &device, const QByteArray &bytes)
{
    const int fd = umockdev_testbed_get_dev_fd(mTestbed, device.devnode.constData());
    ASSERT_GE(fd, 0) << "no emulated node " << device.devnode.constData();
    ASSERT_EQ(write(fd, bytes.constData(), bytes.size()), bytes.size());
}
