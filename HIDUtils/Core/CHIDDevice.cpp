/*
 * Turns the key events and the removal of one opened device into notifications. The constructor
 * opens the node, subscribes the two cookies on a queue and registers for removal; from then on
 * the two static callbacks drive the object. Queue events go through dispatch to a press or
 * release post, while a termination message or a failed read posts the removal and destroys the
 * object. A file-wide list owns the live objects, and because observers may empty it during a
 * post, both callbacks check a weak pointer before touching the object again.
 */
#include "CHIDDevice.h"

#include "HIDDiagnostics.h"
#include "Log.h"
#include "NotificationBridge.h"
#include "OmvoNotification.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The value of an evdev key event that the kernel's auto-repeat sends while a key is held.
constexpr int32_t kKeyRepeat = 2;

// Owns every adopted device. Removing an element ends that device, so raw pointers held by the
// callbacks are valid only while it is listed.
std::vector<std::unique_ptr<CHIDDevice>> &liveDevices()
{
    static std::vector<std::unique_ptr<CHIDDevice>> devices;
    return devices;
}

void logOpenFailure(const char *name, const QByteArray &devnode, int error)
{
    QString cause = QString::fromLocal8Bit(std::strerror(error));
    // These two errors mean the node exists but the user may not open it, so the message adds
    // where that permission comes from.
    if (error == EACCES || error == EPERM)
        cause += QStringLiteral(
            "; the device service's udev rule lets the user logged in at the seat open it");
    Log::error(QStringLiteral("Cannot use the device \"%1\" (%2): %3")
                   .arg(QString::fromLocal8Bit(name), QString::fromLocal8Bit(devnode), cause));
}

} // namespace

void CHIDDevice::copyName(char (&buffer)[256], const std::string &name)
{
    // Copying at most 255 bytes into a zeroed buffer guarantees the terminator: a 300-byte name
    // keeps its first 255 bytes, and byte 256 stays 0.
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, name.data(), std::min(name.size(), sizeof buffer - 1));
}

CHIDDevice::CHIDDevice(const HIDService &service, HIDNotifyPort *port, int32_t cookieVolDec,
                       int32_t cookieVolInc)
    : mService(service), mCookieVolDec(cookieVolDec), mCookieVolInc(cookieVolInc)
{
    hidPrint("\t\tCHIDDevice::ctor called\n");
    copyName(mDeviceName, mService.product());

    mHIDInterface = std::make_unique<HIDDeviceInterface>();
    if (const int status = mHIDInterface->open(mService.devnode())) {
        hidPrint("CHIDDevice::ctor ERROR %08x opening HID interface\n", status);
        logOpenFailure(mDeviceName, mService.devnode(), status);
        // Throwing here skips the destructor body, but the members already built are still
        // destroyed, so the interface is released by its unique_ptr.
        throw HIDStatus{status};
    }

    mQueue = std::make_unique<HIDQueue>(mHIDInterface->fd(), mHIDInterface->device());
    mQueue->addElement(mCookieVolDec);
    mQueue->addElement(mCookieVolInc);
    // The queue keeps this raw pointer, so the object must stay at one address. It lives behind a
    // unique_ptr, and moving that pointer into the list does not move the object.
    mQueue->setEventCallout(sQueueCallback, this, mQueue.get());
    mQueue->start();

    // Registered last, once the node is open and the queue started, so a failed open leaves no
    // interest behind.
    mNotification = port->addInterestNotification(mService, sDeviceNotification, this);
    hidPrint("\t\tCHIDDevice::ctor finished\n");
}

CHIDDevice::~CHIDDevice()
{
    hidPrint("\tCHIDDevice::dtor called\n");
    // The members go in reverse order: the interest, then the queue stops reading, then the
    // interface lets go of the node.
    hidPrint("\tCHIDDevice::dtor finished\n");
}

void CHIDDevice::sQueueCallback(void *target, int32_t, void *refcon, void *)
{
    auto *device = static_cast<CHIDDevice *>(target);
    auto *queue = static_cast<HIDQueue *>(refcon);
    // A weak pointer taken before any event is dispatched outlives the object and expires with it,
    // which lets the loop notice its destruction without reading freed memory.
    const std::weak_ptr<bool> alive = device->mAlive;
    HIDQueueEvent event;
    for (;;) {
        switch (queue->getNextEvent(&event)) {
        case HIDQueue::Next::Empty:
            return;
        // The call below normally destroys the device and with it this queue, so nothing may be
        // read from either afterwards.
        case HIDQueue::Next::Failed:
            // A node that cannot be read any more is a device that went away.
            sDeviceNotification(device, device->mService, kIOMessageServiceIsTerminated, nullptr);
            return;
        case HIDQueue::Next::Event:
            device->dispatch(event);
            // An observer stopped the service during the post; the queue is a member of the
            // destroyed device, so the loop must not ask it for another event.
            if (alive.expired())
                return;
            break;
        }
    }
}

void CHIDDevice::dispatch(const HIDQueueEvent &event)
{
    const char *control = nullptr;
    int32_t usage = 0;
    // With cookies 114 for decrement and 115 for increment, event 115 posts a press with usage 233
    // for value 1, nothing for value 2 and a release for value 0. If both cookies were equal,
    // decrement would win, being tested first.
    if (event.cookie == mCookieVolDec) {
        control = "VolumeDecrement";
        usage = kOmvoUsageButtonB;
    } else if (event.cookie == mCookieVolInc) {
        control = "VolumeIncrement";
        usage = kOmvoUsageButtonA;
    } else {
        hidPrint("sQueueCallback - ERROR, got unsubsribed cookie %d\n", event.cookie);
        return;
    }
    if (event.value == kKeyRepeat) {
        // The button is still held down; its press was posted when it began.
        return;
    }
    if (event.value != 0) {
        hidPrint("Device \"%s\" button \"%s\" pressed\n", mDeviceName, control);
        PostButtonPressedNotification(mDeviceName, usage, mService.serial());
    } else {
        hidPrint("Device \"%s\" button \"%s\" released\n", mDeviceName, control);
        PostButtonReleasedNotification(mDeviceName, usage, mService.serial());
    }
}

void CHIDDevice::sDeviceNotification(void *refcon, const HIDService &, uint32_t messageType, void *)
{
    hidPrint("==== sDeviceNotification called  with message 0X%08x====\n", messageType);
    if (messageType == kIOMessageServiceIsTerminated) {
        auto *device = static_cast<CHIDDevice *>(refcon);
        // Observers of the removal may stop the service, which destroys this device during the
        // post. Only if it is still alive may its name be printed and destroy be called.
        const std::weak_ptr<bool> alive = device->mAlive;
        PostDeviceRemovedNotification(device->mDeviceName, device->mService.serial());
        if (!alive.expired()) {
            hidPrint("\tDevice \"%s\" unplugged\n", device->mDeviceName);
            destroy(device);
        }
    }
    hidPrint("==== sDeviceNotification finished ====\n\n");
}

void CHIDDevice::adopt(std::unique_ptr<CHIDDevice> device)
{
    liveDevices().push_back(std::move(device));
}

void CHIDDevice::destroy(CHIDDevice *device)
{
    auto &devices = liveDevices();
    // Searching by address makes an unknown or already removed pointer a no-op instead of a second
    // delete.
    auto it = std::find_if(devices.begin(), devices.end(),
                           [device](const auto &live) { return live.get() == device; });
    if (it == devices.end())
        return;
    // Out of the list first: the destructor's work must not find it there.
    std::unique_ptr<CHIDDevice> owned = std::move(*it);
    // Erases only the emptied slot; the device itself ends when owned leaves scope, after the list
    // is consistent again.
    devices.erase(it);
}

void CHIDDevice::destroyAll()
{
    // The devices are moved to a local vector and end with it, so a destroy call made meanwhile
    // finds the shared list empty.
    std::vector<std::unique_ptr<CHIDDevice>> devices = std::move(liveDevices());
    liveDevices().clear();
}
