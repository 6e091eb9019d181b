#pragma once

#include "HIDService.h"
#include "LaterDeleter.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The message of an interest notification when the device has gone away.
inline constexpr uint32_t kIOMessageServiceIsTerminated = 0xE0000010;

class HIDInterestTable;

// Registration of an interest notification; dropping it unregisters. It may outlive its port.
class HIDInterest
{
public:
    HIDInterest() = default;
    HIDInterest(std::weak_ptr<HIDInterestTable> table, uint64_t id);
    HIDInterest(HIDInterest &&other) noexcept;
    HIDInterest &operator=(HIDInterest &&other) noexcept;
    ~HIDInterest();

private:
    void release();

    std::weak_ptr<HIDInterestTable> mTable;
    uint64_t mId = 0;
};

// Arrivals and removals of evdev input nodes, from libudev's enumeration and its hot-plug
// monitor. The monitor's descriptor is watched on the event loop of the thread that creates
// the port, so every callback runs there.
class HIDNotifyPort
{
public:
    using MatchingCallback = void (*)(void *refcon, HIDIterator &iterator);
    using InterestCallback = void (*)(void *refcon, const HIDService &service, uint32_t messageType,
                                      void *messageArgument);

    // The port, or null with the errno in *error when udev or its monitor cannot be used.
    static std::unique_ptr<HIDNotifyPort> create(int *error);
    ~HIDNotifyPort();
    HIDNotifyPort(const HIDNotifyPort &) = delete;
    HIDNotifyPort &operator=(const HIDNotifyPort &) = delete;

    // From now on every input node that arrives is handed to callback, once; the nodes present
    // now are returned for the caller to walk.
    HIDIterator addMatchingNotification(MatchingCallback callback, void *refcon);
    // callback hears kIOMessageServiceIsTerminated when service's node goes away.
    HIDInterest addInterestNotification(const HIDService &service, InterestCallback callback,
                                        void *refcon);

    // The input nodes present now, without a port (for listings).
    static std::vector<HIDService> presentServices();

private:
    HIDNotifyPort(UdevContext udev, UdevMonitor monitor);
    void monitorActivated();
    void hand(UdevDevice device);
    void terminate(const HIDService &service);

    UdevContext mUdev;
    UdevMonitor mMonitor;
    LaterNotifier mNotifier;
    MatchingCallback mMatchingCallback = nullptr;
    void *mMatchingRefcon = nullptr;
    std::set<QByteArray> mHanded; // syspaths given to the arrival callback and not yet removed
    std::shared_ptr<HIDInterestTable> mInterests;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true); // callbacks may end the port
};
