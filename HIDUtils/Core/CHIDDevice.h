#pragma once

#include "HIDDeviceInterface.h"
#include "HIDNotifyPort.h"
#include "HIDQueue.h"
#include "HIDService.h"

#include <cstdint>
#include <memory>
#include <string>

// The status with which a failing construction step abandons a CHIDDevice.
struct HIDStatus
{
    int32_t status;
};

// One monitored product device: its node held exclusively, its two button keys subscribed,
// and its removal watched. It is created by CreateDeviceObject and lives until its device goes
// away (or the service stops); nothing else refers to it but its two callbacks.
class CHIDDevice
{
public:
    // Throws HIDStatus when a step fails; nothing is left open then.
    CHIDDevice(const HIDService &service, HIDNotifyPort *port, int32_t cookieVolDec,
               int32_t cookieVolInc);
    virtual ~CHIDDevice();
    CHIDDevice(const CHIDDevice &) = delete;
    CHIDDevice &operator=(const CHIDDevice &) = delete;

    const char *GetDeviceName() const { return mDeviceName; }

    static void sQueueCallback(void *target, int32_t result, void *refcon, void *sender);
    static void sDeviceNotification(void *refcon, const HIDService &service, uint32_t messageType,
                                    void *messageArgument);

    // The objects own themselves; these keep them, so that the stop can end those left.
    static void adopt(std::unique_ptr<CHIDDevice> device);
    static void destroy(CHIDDevice *device);
    static void destroyAll();

    // The product name as the device service keeps it: at most 255 bytes, NUL-terminated.
    static void copyName(char (&buffer)[256], const std::string &name);

private:
    void dispatch(const HIDQueueEvent &event);

    char mDeviceName[256];
    HIDService mService;
    int32_t mCookieVolDec;
    int32_t mCookieVolInc;
    // Declared before the queue that reads its node, so it is closed after the queue stopped.
    std::unique_ptr<HIDDeviceInterface> mHIDInterface;
    std::unique_ptr<HIDQueue> mQueue;
    HIDInterest mNotification;
    // Observers run inside the callbacks and may destroy this object (stopping the service).
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
