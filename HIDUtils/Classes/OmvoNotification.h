#pragma once

#include "OmvoHIDUtilsExport.h"

#include <QString>

#include <cstdint>

// The four device notifications; each constant's value is its own name.
extern OMVO_HIDUTILS_EXPORT const char OmvoDeviceAddedNotification[];
extern OMVO_HIDUTILS_EXPORT const char OmvoDeviceRemovedNotification[];
extern OMVO_HIDUTILS_EXPORT const char OmvoButtonPressedNotification[];
extern OMVO_HIDUTILS_EXPORT const char OmvoButtonReleasedNotification[];

// Button usages: the HID consumer page's Volume Increment (button A) and Volume Decrement
// (button B). Observers take every usage other than A's for button B.
inline constexpr int32_t kOmvoUsageButtonA = 233;
inline constexpr int32_t kOmvoUsageButtonB = 234;

// The payload of a device notification: which device, and for a button which usage. The
// added and removed notifications carry usage 0. Copies share the name (QString is
// implicitly shared), so keeping a copy is keeping a reference.
class OMVO_HIDUTILS_EXPORT OmvoNotification
{
public:
    OmvoNotification() = default;
    explicit OmvoNotification(const QString &name, int32_t usage = 0)
        : mDeviceName(name), mUsage(usage)
    {
    }

    const QString &deviceName() const { return mDeviceName; }
    void setDeviceName(const QString &name) { mDeviceName = name; }
    int32_t usage() const { return mUsage; }
    void setUsage(int32_t usage) { mUsage = usage; }

    bool operator==(const OmvoNotification &) const = default;

private:
    QString mDeviceName;
    int32_t mUsage = 0;
};
