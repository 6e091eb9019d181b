#pragma once

#include <QByteArray>

// An evdev node opened for the device service: non-blocking, and held exclusively with
// EVIOCGRAB, so that while we hold it the desktop does not see the device's keys.
class HIDDeviceInterface
{
public:
    HIDDeviceInterface() = default;
    HIDDeviceInterface(const HIDDeviceInterface &) = delete;
    HIDDeviceInterface &operator=(const HIDDeviceInterface &) = delete;
    ~HIDDeviceInterface() { close(); }

    // 0, or the errno of the open or the grab that failed (nothing is left open then).
    int open(const QByteArray &devnode);
    void close();
    int fd() const { return mFd; }

private:
    int mFd = -1;
};
