// GLib names a field "signals", which Qt defines as a keyword: GLib comes first.
#include <umockdev.h>

#include "DeviceTestbed.h"

#include "TestEnvironment.h"

#include <QHash>

#include <gtest/gtest.h>

#include <linux/input.h>

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int kKeyBytes = KEY_MAX / 8 + 1;

// An evdev request without the buffer size it carries: EVIOCGNAME(len) and the like answer any.
unsigned long withoutSize(unsigned long request)
{
    return request & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT);
}

struct IoctlDataFree
{
    void operator()(UMockdevIoctlData *data) const { umockdev_ioctl_data_unref(data); }
};

} // namespace

// What the device service and libevdev ask of an evdev node beyond reading it: version, ids,
// name, the event types and keys it reports, and the key state, which follows the key events of
// the device as the kernel's does (lost ones too). Asked on umockdev's thread.
class DeviceTestbed::EvdevNode
{
public:
    explicit EvdevNode(const Keys &keys) : mKeyState(kKeyBytes, '\0')
    {
        QByteArray keyBits(kKeyBytes, '\0');
        for (uint16_t key : keys)
            keyBits[key / 8] = static_cast<char>(keyBits[key / 8] | (1 << (key % 8)));
        const QByteArray name("Test Consumer Control");
        const QByteArray zeros8(8, '\0');
        const std::pair<unsigned long, Answer> answers[] = {
            {EVIOCGVERSION, {0, QByteArray::fromHex("01000100")}},
            {EVIOCGID, {0, QByteArray::fromHex("0300D80C0C000100")}},
            {EVIOCGNAME(0), {name.size() + 1, name}},
            {EVIOCGPHYS(0), {1, {}}},
            {EVIOCGUNIQ(0), {1, {}}},
            {EVIOCGPROP(0), {8, zeros8}},
            {EVIOCGBIT(0, 0), {8, QByteArray(1, char(1 << EV_SYN | 1 << EV_KEY))}},
            {EVIOCGBIT(EV_KEY, 0), {kKeyBytes, keyBits}},
            {EVIOCGLED(0), {8, zeros8}},
            {EVIOCGSW(0), {8, zeros8}},
            {EVIOCGBIT(EV_FF, 0), {16, {}}},
        };
        for (const auto &[request, given] : answers)
            mAnswers.insert(withoutSize(request), given);
        for (int type : {EV_REL, EV_ABS, EV_MSC, EV_SW, EV_LED, EV_SND, EV_REP})
            mAnswers.insert(withoutSize(EVIOCGBIT(type, 0)), {8, zeros8});
    }

    void apply(const KeyEvent &event)
    {
        std::lock_guard lock(mMutex);
        const char bit = static_cast<char>(1 << (event.code % 8));
        char &byte = mKeyState[event.code / 8];
        byte = static_cast<char>(event.value ? byte | bit : byte & ~bit);
    }

    int keyStateReads()
    {
        std::lock_guard lock(mMutex);
        return mKeyStateReads;
    }

    static gboolean handle(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
    {
        return (*static_cast<std::shared_ptr<EvdevNode> *>(data))->answer(client);
    }

private:
    struct Answer
    {
        long result;
        QByteArray bytes; // the rest of the caller's buffer is zeros
    };

    bool answer(UMockdevIoctlClient *client)
    {
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        Answer reply;
        if (withoutSize(request) == withoutSize(EVIOCGKEY(0))) {
            std::lock_guard lock(mMutex);
            reply = {kKeyBytes, mKeyState};
            ++mKeyStateReads;
        } else if (const auto found = mAnswers.constFind(withoutSize(request));
                   found != mAnswers.cend()) {
            reply = *found;
        } else {
            return false; // umockdev's own answer: EVIOCGRAB succeeds, anything else fails
        }
        const int size = static_cast<int>(_IOC_SIZE(request));
        GError *error = nullptr;
        const std::unique_ptr<UMockdevIoctlData, IoctlDataFree> buffer(
            umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error));
        if (!buffer) {
            ADD_FAILURE() << "umockdev: " << (error ? error->message : "no buffer");
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return true;
        }
        QByteArray bytes = reply.bytes.leftJustified(size, '\0', true);
        umockdev_ioctl_data_update(buffer.get(), 0, reinterpret_cast<guint8 *>(bytes.data()), size);
        umockdev_ioctl_client_complete(client, reply.result, 0);
        return true;
    }

    // By request without its size; written before the node is attached, then only read.
    QHash<unsigned long, Answer> mAnswers;
    std::mutex mMutex;
    QByteArray mKeyState;
    int mKeyStateReads = 0;
};

namespace {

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
    const int n = ++mNextNode;
    const QByteArray input = usb + "/input" + QByteArray::number(n);
    const QByteArray event = "event" + QByteArray::number(100 + n);
    TestDevice device{"/sys" + input + "/" + event, "/dev/input/" + event};

    // The input device with its key capabilities as the kernel prints them: words of an
    // unsigned long, the most significant first.
    constexpr int kWordBits = sizeof(unsigned long) * 8;
    QList<unsigned long> words(1, 0);
    for (uint16_t key : keys) {
        if (words.size() <= key / kWordBits)
            words.resize(key / kWordBits + 1, 0);
        words[key / kWordBits] |= 1ul << (key % kWordBits);
    }
    QByteArrayList bitmap;
    for (auto word = words.crbegin(); word != words.crend(); ++word)
        bitmap << QByteArray::number(static_cast<qulonglong>(*word), 16);
    QByteArray description =
        "P: " + input + "\nE: SUBSYSTEM=input\nA: capabilities/key=" + bitmap.join(' ') + "\n\n";

    description += "P: " + device.syspath.mid(4) + "\n";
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
        g_object_unref(handler);
    } else if (node == Node::Evdev) {
        auto evdev = std::make_shared<EvdevNode>(keys);
        mNodes[device.devnode] = evdev;
        UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
        // The handler owns its share of the node: umockdev may ask it until the handler goes.
        g_signal_connect_data(
            handler, "handle-ioctl", G_CALLBACK(&EvdevNode::handle),
            new std::shared_ptr<EvdevNode>(std::move(evdev)),
            [](gpointer shared, GClosure *) {
                delete static_cast<std::shared_ptr<EvdevNode> *>(shared);
            },
            GConnectFlags(0));
        if (!umockdev_testbed_attach_ioctl(mTestbed, device.devnode.constData(), handler, &error)) {
            ADD_FAILURE() << "umockdev: " << error->message;
            g_error_free(error);
        }
        g_object_unref(handler);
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
    keysChanged(device, events);
    sendRaw(device, bytes);
}

void DeviceTestbed::dropEvents(const TestDevice &device, const std::vector<KeyEvent> &lost)
{
    keysChanged(device, lost);
    input_event event{};
    event.type = EV_SYN;
    event.code = SYN_DROPPED;
    sendRaw(device, QByteArray(reinterpret_cast<const char *>(&event), sizeof event));
}

int DeviceTestbed::keyStateReads(const TestDevice &device) const
{
    const auto node = mNodes.find(device.devnode);
    return node == mNodes.end() ? 0 : node->second->keyStateReads();
}

void DeviceTestbed::keysChanged(const TestDevice &device, const std::vector<KeyEvent> &events)
{
    const auto node = mNodes.find(device.devnode);
    if (node == mNodes.end())
        return;
    for (const KeyEvent &event : events)
        node->second->apply(event);
}

// The assertions leave only this function, not the calling test. A node that was unplugged or
// never created has no descriptor and fails the first; a short write fails the second.
void DeviceTestbed::sendRaw(const TestDevice &device, const QByteArray &bytes)
{
    const int fd = umockdev_testbed_get_dev_fd(mTestbed, device.devnode.constData());
    ASSERT_GE(fd, 0) << "no emulated node " << device.devnode.constData();
    ASSERT_EQ(write(fd, bytes.constData(), bytes.size()), bytes.size());
}
