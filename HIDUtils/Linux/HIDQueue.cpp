#include "HIDQueue.h"

#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>

HIDQueue::HIDQueue(int fd, libevdev *device) : mFd(fd), mDevice(device)
{
}

HIDQueue::~HIDQueue()
{
    stop();
}

void HIDQueue::addElement(int32_t cookie)
{
    mElements.push_back(cookie);
}

void HIDQueue::setEventCallout(Callout callout, void *target, void *refcon)
{
    mCallout = callout;
    mTarget = target;
    mRefcon = refcon;
}

void HIDQueue::start()
{
    mNotifier.reset(new QSocketNotifier(mFd, QSocketNotifier::Read));
    QObject::connect(mNotifier.get(), &QSocketNotifier::activated, mNotifier.get(), [this] {
        if (mCallout)
            mCallout(mTarget, 0, mRefcon, this);
    });
}

void HIDQueue::stop()
{
    mNotifier.reset();
}

bool HIDQueue::isSubscribed(int32_t cookie) const
{
    return std::find(mElements.begin(), mElements.end(), cookie) != mElements.end();
}

HIDQueue::Next HIDQueue::getNextEvent(HIDQueueEvent *event)
{
    for (;;) {
        input_event raw{};
        const unsigned flags = mResyncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
        const int status = libevdev_next_event(mDevice, flags, &raw);
        if (status == -EINTR)
            continue;
        if (status == -EAGAIN) {
            // In resync mode this says the lost changes were all given; normal reading goes on.
            if (mResyncing) {
                mResyncing = false;
                continue;
            }
            return Next::Empty;
        }
        // End of file, an error or a part of an event: the node is no longer a working input
        // device.
        if (status < 0)
            return Next::Failed;
        if (status == LIBEVDEV_READ_STATUS_SYNC && !mResyncing) {
            // The SYN_DROPPED itself: what follows in resync mode is the state as it is now.
            mResyncing = true;
            continue;
        }
        // The device's other keys, synchronisation and scan codes are not ours.
        if (raw.type != EV_KEY || !isSubscribed(raw.code))
            continue;
        event->cookie = raw.code;
        event->value = raw.value;
        return Next::Event;
    }
}
