#include "HIDService.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A capability bitmap as the kernel prints it: hexadecimal words of an unsigned long, the most
// significant first, separated by spaces ("120013 0 0 e000000000000 0"). Returns the words
// lowest first; empty when the text is not such a bitmap.
std::vector<unsigned long> parseBitmap(const char *text)
{
    std::vector<unsigned long> words;
    const char *at = text;
    while (*at) {
        char *end = nullptr;
        const unsigned long word = std::strtoul(at, &end, 16);
        if (end == at)
            return {};
        words.insert(words.begin(), word);
        at = end;
        while (*at == ' ' || *at == '\n')
            ++at;
    }
    return words;
}

} // namespace

HIDService::HIDService(UdevDevice device, uint64_t serial)
    : mDevice(std::move(device)), mSerial(serial)
{
}

QByteArray HIDService::syspath() const
{
    return QByteArray(udev_device_get_syspath(mDevice.get()));
}

QByteArray HIDService::devnode() const
{
    return QByteArray(udev_device_get_devnode(mDevice.get()));
}

udev_device *HIDService::usbParent() const
{
    // Borrowed: the parent lives as long as the child device object.
    return udev_device_get_parent_with_subsystem_devtype(mDevice.get(), "usb", "usb_device");
}

std::string HIDService::product() const
{
    udev_device *usb = usbParent();
    const char *product = usb ? udev_device_get_sysattr_value(usb, "product") : nullptr;
    return product ? std::string(product) : std::string();
}

int32_t HIDService::usbId(const char *attribute) const
{
    udev_device *usb = usbParent();
    const char *text = usb ? udev_device_get_sysattr_value(usb, attribute) : nullptr;
    if (!text || !*text)
        return 0;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    // sysfs ends the value with a line break; anything else means it is not an id.
    if (*end != '\0' && *end != '\n')
        return 0;
    return static_cast<int32_t>(value & 0xFFFF);
}

int32_t HIDService::vendorID() const
{
    return usbId("idVendor");
}

int32_t HIDService::productID() const
{
    return usbId("idProduct");
}

bool HIDService::reportsKey(int32_t code) const
{
    // The capabilities belong to the input device whose handler the event node is.
    udev_device *input =
        udev_device_get_parent_with_subsystem_devtype(mDevice.get(), "input", nullptr);
    const char *bitmap = input ? udev_device_get_sysattr_value(input, "capabilities/key") : nullptr;
    if (!bitmap || code < 0)
        return false;
    constexpr int32_t kWordBits = sizeof(unsigned long) * CHAR_BIT;
    const std::vector<unsigned long> words = parseBitmap(bitmap);
    const size_t word = static_cast<size_t>(code / kWordBits);
    return word < words.size() && (words[word] >> (code % kWordBits) & 1u) != 0;
}

bool HIDService::isEventNode(udev_device *device)
{
    const char *sysname = udev_device_get_sysname(device);
    return sysname && std::strncmp(sysname, "event", 5) == 0 && udev_device_get_devnode(device);
}

std::optional<HIDService> HIDIterator::next()
{
    if (mServices.empty())
        return std::nullopt;
    HIDService service = std::move(mServices.front());
    mServices.pop_front();
    return service;
}
