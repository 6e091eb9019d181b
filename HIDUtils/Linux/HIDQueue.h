#pragma once

#include "LaterDeleter.h"

#include <QSocketNotifier>

#include <cstdint>
#include <vector>

struct libevdev;

// One event of a subscribed element: its cookie (the evdev key code) and its value.
struct HIDQueueEvent
{
    int32_t cookie = 0;
    int32_t value = 0;
};

// The events of the subscribed keys of one evdev node, read through libevdev from its
// non-blocking descriptor. The descriptor is watched on the event loop of the thread that starts
// the queue; when it has input the callout runs there and takes the events with getNextEvent.
// When the kernel dropped events (its buffer overflowed), the key changes that were lost are
// delivered as events, so that a release is never missed.
class HIDQueue
{
public:
    enum class Next
    {
        Event,
        Empty,
        Failed
    };
    using Callout = void (*)(void *target, int32_t result, void *refcon, void *sender);

    HIDQueue(int fd, libevdev *device);
    ~HIDQueue();
    HIDQueue(const HIDQueue &) = delete;
    HIDQueue &operator=(const HIDQueue &) = delete;

    void addElement(int32_t cookie);
    void setEventCallout(Callout callout, void *target, void *refcon);
    void start();
    void stop();
    // Event: *event holds the next event of a subscribed key. Empty: none waits. Failed: the
    // node cannot be read any more (gone, an error, a short read).
    Next getNextEvent(HIDQueueEvent *event);

private:
    bool isSubscribed(int32_t cookie) const;

    int mFd;
    libevdev *mDevice;
    // Reading the state that libevdev put right after a drop, until it has given all of it.
    bool mResyncing = false;
    std::vector<int32_t> mElements;
    LaterNotifier mNotifier;
    Callout mCallout = nullptr;
    void *mTarget = nullptr;
    void *mRefcon = nullptr;
};
