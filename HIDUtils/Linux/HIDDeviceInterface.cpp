/*
 * Opens an event node in three steps, the open, the exclusive grab and the libevdev set-up, and
 * undoes the finished ones when a later one fails, so the members are set only after full success.
 */
#include "HIDDeviceInterface.h"

#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

void HIDDeviceInterface::Free::operator()(libevdev *device) const
{
    libevdev_free(device);
}

HIDDeviceInterface::HIDDeviceInterface() = default;

HIDDeviceInterface::~HIDDeviceInterface()
{
    close();
}

int HIDDeviceInterface::open(const QByteArray &devnode)
{
    close();
    if (devnode.isEmpty())
        return ENODEV;
    const int fd = ::open(devnode.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (ioctl(fd, EVIOCGRAB, 1) < 0) {
        // Saved first, because ::close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error;
    }
    libevdev *device = nullptr;
    if (const int status = libevdev_new_from_fd(fd, &device); status < 0) {
        ioctl(fd, EVIOCGRAB, 0);
        ::close(fd);
        // libevdev reports failure as a negative errno, so -ENOMEM comes out as ENOMEM.
        return -status;
    }
    mFd = fd;
    mDevice.reset(device);
    return 0;
}

void HIDDeviceInterface::close()
{
    mDevice.reset();
    if (mFd < 0)
        return;
    // Fails harmlessly when the node is already gone; closing releases the grab anyway.
    ioctl(mFd, EVIOCGRAB, 0);
    ::close(mFd);
    mFd = -1;
}
