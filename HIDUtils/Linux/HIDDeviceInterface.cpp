#include "HIDDeviceInterface.h"

#include <linux/input.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int HIDDeviceInterface::open(const QByteArray &devnode)
{
    close();
    if (devnode.isEmpty())
        return ENODEV;
    const int fd = ::open(devnode.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (ioctl(fd, EVIOCGRAB, 1) < 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    mFd = fd;
    return 0;
}

void HIDDeviceInterface::close()
{
    if (mFd < 0)
        return;
    // Fails harmlessly when the node is already gone; closing releases the grab anyway.
    ioctl(mFd, EVIOCGRAB, 0);
    ::close(mFd);
    mFd = -1;
}
