#include "HIDQueue.h"

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

HIDQueue::HIDQueue(int fd) : mFd(fd)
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
        const ssize_t got = read(mFd, &raw, sizeof raw);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Next::Empty;
        // evdev hands out whole events; end of file, an error or a part of one means the node
        // is no longer a working input device.
        if (got != static_cast<ssize_t>(sizeof raw))
            return Next::Failed;
        // The device's other keys, synchronisation and scan codes are not ours.
        if (raw.type != EV_KEY || !isSubscribed(raw.code))
            continue;
        event->cookie = raw.code;
        event->value = raw.value;
        return Next::Event;
    }
}
