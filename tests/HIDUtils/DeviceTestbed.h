#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

// The test device's USB ids and the key codes of its buttons, as the test catalogue lists them.
constexpr uint16_t kVendor = 0x0d8c;
constexpr uint16_t kProduct = 0x000c;
constexpr uint16_t kKeyUp = 115;   // button A's cookie in the catalogue
constexpr uint16_t kKeyDown = 114; // button B's

// One device catalogue row, XML as the shipped catalogue has it.
QByteArray row(const QByteArray &name, int vendor = kVendor, int product = kProduct,
               int decrement = kKeyDown, int increment = kKeyUp);
// Writes a catalogue of these rows into the test's folder and returns its path.
QString writeCatalogue(const QList<QByteArray> &rows);

// A USB device with one evdev input node, as the testbed shows it to libudev and evdev.
struct TestDevice
{
    QByteArray syspath; // of the input node
    QByteArray devnode; // /dev/input/eventN
};

// One key event as the kernel would report it; each batch ends with a SYN_REPORT.
struct KeyEvent
{
    uint16_t code;
    int32_t value;
};

// The umockdev testbed of one test: sysfs, udev uevents and evdev nodes for the real libudev
// and evdev code of the device service. The test runs under umockdev-wrapper.
class DeviceTestbed
{
public:
    enum class Node
    {
        Evdev,  // an evdev node that can be opened, grabbed and read
        Held,   // an evdev node that another program holds: the exclusive grab fails (EBUSY)
        Missing // udev names a node that is not there (gone before it was opened)
    };

    DeviceTestbed();
    ~DeviceTestbed();
    DeviceTestbed(const DeviceTestbed &) = delete;
    DeviceTestbed &operator=(const DeviceTestbed &) = delete;

    // The key codes an input node reports (its input device's key capabilities).
    using Keys = QList<uint16_t>;

    // Adds the device with one node that reports the two button keys; a monitor that runs hears
    // its "add" uevent.
    TestDevice plug(const QByteArray &product, uint16_t vendor, uint16_t productId,
                    Node node = Node::Evdev);
    // Adds a device with one evdev node per entry, each reporting those keys, as a device with
    // several HID interfaces has them.
    QList<TestDevice> plugNodes(const QByteArray &product, uint16_t vendor, uint16_t productId,
                                const QList<Keys> &nodes);
    // Sends the "remove" uevent and takes the node away.
    void unplug(const TestDevice &device);
    // The device reports these key events, followed by a SYN_REPORT; its key state follows them.
    void press(const TestDevice &device, std::initializer_list<KeyEvent> events);
    // The kernel's buffer of the node overflowed: it reports SYN_DROPPED, and these key events of
    // the device are lost; the key state the node answers (EVIOCGKEY) has them, as it has those
    // of press().
    void dropEvents(const TestDevice &device, const std::vector<KeyEvent> &lost);
    // How often the node was asked for its key state: at the open, and after each drop by a
    // reader that reads the state then. Such a reader throws away what the node delivered before
    // it asked, so a test waits for this before the device reports anything new.
    int keyStateReads(const TestDevice &device) const;
    // The device's node delivers these bytes as they stand.
    void sendRaw(const TestDevice &device, const QByteArray &bytes);

private:
    class EvdevNode;

    QByteArray addUsbDevice(const QByteArray &product, uint16_t vendor, uint16_t productId);
    TestDevice addNode(const QByteArray &usb, const Keys &keys, Node node);
    bool add(const QByteArray &description);
    void keysChanged(const TestDevice &device, const std::vector<KeyEvent> &events);

    UMockdevTestbed *mTestbed;
    // The evdev nodes' answers and key state, by device node; umockdev's handlers share them.
    std::map<QByteArray, std::shared_ptr<EvdevNode>> mNodes;
    int mNextDevice = 0;
    int mNextNode = 0;
};
