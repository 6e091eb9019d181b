/*
 * Follows evdev nodes through udev: an enumeration gives those present, and a monitor socket
 * watched by the event loop reports later arrivals and removals. Both paths record the syspath in
 * one set, so a node seen by both is handed out once until it is removed. Removals go to the
 * callbacks in a shared table, which the registrations refer to only weakly, so one can be dropped
 * during a callback or after the port has gone. Arrivals are handed on only once
 * addMatchingNotification has set a callback.
 */
#include "HIDNotifyPort.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

uint64_t nextSerial()
{
    // Atomic, so that services made on different threads still get different serials; the first is
    // 1.
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

UdevEnumerate scanEventNodes(udev *context)
{
    UdevEnumerate enumerate = UdevEnumerate::adopt(udev_enumerate_new(context));
    if (!enumerate)
        return enumerate;
    udev_enumerate_add_match_subsystem(enumerate.get(), "input");
    udev_enumerate_add_match_sysname(enumerate.get(), "event*");
    udev_enumerate_scan_devices(enumerate.get());
    return enumerate;
}

template <typename Visit> void forEachEventNode(udev *context, Visit visit)
{
    UdevEnumerate enumerate = scanEventNodes(context);
    if (!enumerate)
        return;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        UdevDevice device = UdevDevice::adopt(
            udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        // A node that went away since the scan is simply not there.
        if (device && HIDService::isEventNode(device.get()))
            visit(std::move(device));
    }
}

} // namespace

// Registrations by id, owned by the port and referred to weakly by the HIDInterest objects. Ids
// start at 1 and are not reused, so a missing id means that its registration was dropped.
class HIDInterestTable
{
public:
    struct Entry
    {
        QByteArray syspath;
        HIDNotifyPort::InterestCallback callback;
        void *refcon;
    };
    uint64_t add(Entry entry)
    {
        mEntries.emplace(++mLastId, std::move(entry));
        return mLastId;
    }
    void remove(uint64_t id) { mEntries.erase(id); }
    const Entry *find(uint64_t id) const
    {
        auto it = mEntries.find(id);
        return it == mEntries.end() ? nullptr : &it->second;
    }
    std::vector<uint64_t> idsOf(const QByteArray &syspath) const
    {
        // A snapshot in order of registration, so that callbacks may change the table while the
        // caller walks the ids.
        std::vector<uint64_t> ids;
        for (const auto &[id, entry] : mEntries) {
            if (entry.syspath == syspath)
                ids.push_back(id);
        }
        return ids;
    }

private:
    std::map<uint64_t, Entry> mEntries;
    uint64_t mLastId = 0;
};

HIDInterest::HIDInterest(std::weak_ptr<HIDInterestTable> table, uint64_t id)
    : mTable(std::move(table)), mId(id)
{
}

// Moving the weak pointer empties the one in other, so other's destructor finds no table and
// leaves the registration in place.
HIDInterest::HIDInterest(HIDInterest &&other) noexcept
    : mTable(std::move(other.mTable)), mId(std::exchange(other.mId, 0))
{
}

HIDInterest &HIDInterest::operator=(HIDInterest &&other) noexcept
{
    if (this != &other) {
        release();
        mTable = std::move(other.mTable);
        mId = std::exchange(other.mId, 0);
    }
    return *this;
}

HIDInterest::~HIDInterest()
{
    release();
}

void HIDInterest::release()
{
    if (auto table = mTable.lock())
        table->remove(mId);
    mTable.reset();
    mId = 0;
}

std::unique_ptr<HIDNotifyPort> HIDNotifyPort::create(int *error)
{
    UdevContext context = UdevContext::adopt(udev_new());
    UdevMonitor monitor;
    if (context)
        monitor = UdevMonitor::adopt(udev_monitor_new_from_netlink(context.get(), "udev"));
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "input", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0) {
        *error = errno ? errno : ENODEV;
        return nullptr;
    }
    return std::unique_ptr<HIDNotifyPort>(
        new HIDNotifyPort(std::move(context), std::move(monitor)));
}

HIDNotifyPort::HIDNotifyPort(UdevContext udev, UdevMonitor monitor)
    : mUdev(std::move(udev)), mMonitor(std::move(monitor)),
      mInterests(std::make_shared<HIDInterestTable>())
{
    mNotifier.reset(
        new QSocketNotifier(udev_monitor_get_fd(mMonitor.get()), QSocketNotifier::Read));
    // LaterDeleter disconnects the notifier, which keeps this lambda from running with a port that
    // is gone.
    QObject::connect(mNotifier.get(), &QSocketNotifier::activated, mNotifier.get(),
                     [this] { monitorActivated(); });
}

HIDNotifyPort::~HIDNotifyPort() = default;

HIDIterator HIDNotifyPort::addMatchingNotification(MatchingCallback callback, void *refcon)
{
    mMatchingCallback = callback;
    mMatchingRefcon = refcon;
    // The monitor already receives, so a node that arrives during the scan is not missed; one
    // seen by both is handed once.
    HIDIterator present;
    // insert gives true only for a syspath not yet in the set, so a repeated call returns just the
    // nodes not handed out before.
    forEachEventNode(mUdev.get(), [&](UdevDevice device) {
        if (mHanded.insert(QByteArray(udev_device_get_syspath(device.get()))).second)
            present.push(HIDService(std::move(device), nextSerial()));
    });
    return present;
}

HIDInterest HIDNotifyPort::addInterestNotification(const HIDService &service,
                                                   InterestCallback callback, void *refcon)
{
    // Keyed by syspath and not by serial, because a removal arrives as a new service object with a
    // new serial; only the path links the two.
    return HIDInterest(mInterests, mInterests->add({service.syspath(), callback, refcon}));
}

std::vector<HIDService> HIDNotifyPort::presentServices()
{
    std::vector<HIDService> services;
    UdevContext context = UdevContext::adopt(udev_new());
    if (context) {
        forEachEventNode(context.get(), [&](UdevDevice device) {
            services.emplace_back(std::move(device), nextSerial());
        });
    }
    return services;
}

void HIDNotifyPort::monitorActivated()
{
    // An observer of what the callbacks post may stop the service and so destroy this port.
    const std::weak_ptr<bool> alive = mAlive;
    // The test uses a local, so it touches no member even when the last callback destroyed the
    // port. The loop runs until udev has nothing more to give.
    while (!alive.expired()) {
        UdevDevice device = UdevDevice::adopt(udev_monitor_receive_device(mMonitor.get()));
        if (!device)
            return;
        if (!HIDService::isEventNode(device.get()))
            continue;
        const char *action = udev_device_get_action(device.get());
        if (!action)
            continue;
        if (std::strcmp(action, "add") == 0)
            hand(std::move(device));
        else if (std::strcmp(action, "remove") == 0)
            terminate(HIDService(std::move(device), nextSerial()));
    }
}

void HIDNotifyPort::hand(UdevDevice device)
{
    // Without a callback the syspath is not recorded, so addMatchingNotification can still return
    // that node later.
    if (!mMatchingCallback ||
        !mHanded.insert(QByteArray(udev_device_get_syspath(device.get()))).second)
        return;
    HIDIterator arrived;
    arrived.push(HIDService(std::move(device), nextSerial()));
    mMatchingCallback(mMatchingRefcon, arrived);
}

void HIDNotifyPort::terminate(const HIDService &service)
{
    const QByteArray syspath = service.syspath();
    // Forgotten before the callbacks run, so a node that comes back under the same path is handed
    // out again.
    mHanded.erase(syspath);
    // A callback destroys its device and so drops its registration; look each one up afresh.
    const std::shared_ptr<HIDInterestTable> interests = mInterests;
    // The local interests is a second owner of the table, so the walk outlasts a callback that
    // destroys the port.
    for (uint64_t id : interests->idsOf(syspath)) {
        if (const HIDInterestTable::Entry *entry = interests->find(id)) {
            const HIDInterestTable::Entry copy = *entry;
            copy.callback(copy.refcon, service, kIOMessageServiceIsTerminated, nullptr);
        }
    }
}
