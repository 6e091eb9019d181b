/*
 * Gives libudev's hand-counted objects value semantics, so that an owner drops its reference on
 * destruction; the aliases at the end bind the matching ref and unref functions to their types.
 */
#pragma once

#include <libudev.h>

#include <utility>

// A counted reference to a libudev object. Adopting takes over a reference the caller owns;
// copies take their own.
template <typename T, T *(*Ref)(T *), T *(*Unref)(T *)> class UdevPtr
{
public:
    UdevPtr() = default;
    static UdevPtr adopt(T *object)
    {
        UdevPtr ptr;
        ptr.mObject = object;
        return ptr;
    }
    UdevPtr(const UdevPtr &other) : mObject(other.mObject ? Ref(other.mObject) : nullptr) {}
    UdevPtr(UdevPtr &&other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    // Taking other by value serves both copy and move: after the swap it holds the old object, and
    // its destructor drops that reference.
    UdevPtr &operator=(UdevPtr other) noexcept
    {
        std::swap(mObject, other.mObject);
        return *this;
    }
    ~UdevPtr()
    {
        if (mObject)
            Unref(mObject);
    }

    T *get() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T *mObject = nullptr;
};

using UdevContext = UdevPtr<udev, udev_ref, udev_unref>;
using UdevDevice = UdevPtr<udev_device, udev_device_ref, udev_device_unref>;
using UdevMonitor = UdevPtr<udev_monitor, udev_monitor_ref, udev_monitor_unref>;
using UdevEnumerate = UdevPtr<udev_enumerate, udev_enumerate_ref, udev_enumerate_unref>;
