#pragma once

#include <QByteArray>

#include <memory>

struct libevdev;

// An evdev node opened for the device service: non-blocking, held exclusively with EVIOCGRAB
// (so that while we hold it the desktop does not see the device's keys), and read through
// libevdev, which keeps the key state and puts it right after the kernel dropped events.
class HIDDeviceInterface
{
public:
    HIDDeviceInterface();
    HIDDeviceInterface(const HIDDeviceInterface &) = delete;
    HIDDeviceInterface &operator=(const HIDDeviceInterface &) = delete;
    ~HIDDeviceInterface();

    // 0, or the errno of the open, the grab or the reading of the node's description that
    // failed (nothing is left open then).
    int open(const QByteArray &devnode);
    void close();
    int fd() const { return mFd; }
    libevdev *device() const { return mDevice.get(); }

private:
    struct Free
    {
        void operator()(libevdev *device) const;
    };

    int mFd = -1;
    std::unique_ptr<libevdev, Free> mDevice;
};
