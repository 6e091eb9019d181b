#pragma once

#include "UdevPtr.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// One evdev input node as udev reports it: what the HID registry entry of a device is to the
// monitor. Its "Product", "VendorID" and "ProductID" come from the USB parent device.
class HIDService
{
public:
    HIDService(UdevDevice device, uint64_t serial);

    // Tells apart the services handed out in this process, even of one node plugged twice.
    uint64_t serial() const { return mSerial; }
    QByteArray syspath() const;
    // The device node, empty when udev names none.
    QByteArray devnode() const;
    // The USB parent's "product" string as the device reports it; empty without a USB parent.
    std::string product() const;
    int32_t vendorID() const;
    int32_t productID() const;
    // Whether the node reports this key code, by its input device's key capabilities. A USB
    // device may have several event nodes, each with its own keys.
    bool reportsKey(int32_t code) const;

    // Whether udev's device is an evdev node (/dev/input/event*).
    static bool isEventNode(udev_device *device);

private:
    udev_device *usbParent() const;
    int32_t usbId(const char *attribute) const;

    UdevDevice mDevice;
    uint64_t mSerial;
};

// The services handed to an arrival callback, taken one by one.
class HIDIterator
{
public:
    void push(HIDService service) { mServices.push_back(std::move(service)); }
    std::optional<HIDService> next();

private:
    std::deque<HIDService> mServices;
};
