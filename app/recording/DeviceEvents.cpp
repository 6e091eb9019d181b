/*
 * Registers one observer per device notification with the default centre, each passing the
 * notification on unchanged as a Qt signal.
 */
#include "DeviceEvents.h"

#include "OmvoNotificationCenter.h"

// Nothing is stored: a notification that arrives before a slot is connected to its signal is lost
// to that slot.
DeviceEvents::DeviceEvents(QObject *parent) : QObject(parent)
{
    OmvoNotificationCenter &center = OmvoNotificationCenter::defaultCenter();
    // Observing ends with this object: the centre forgets observers of a context that went.
    center.addObserver(
        QLatin1String(OmvoDeviceAddedNotification),
        [this](const OmvoNotification &n) { emit added(n); }, this);
    center.addObserver(
        QLatin1String(OmvoDeviceRemovedNotification),
        [this](const OmvoNotification &n) { emit removed(n); }, this);
    center.addObserver(
        QLatin1String(OmvoButtonPressedNotification),
        [this](const OmvoNotification &n) { emit pressed(n); }, this);
    // The lambda captures a bare pointer, so the context passed last must be this same object.
    center.addObserver(
        QLatin1String(OmvoButtonReleasedNotification),
        [this](const OmvoNotification &n) { emit released(n); }, this);
}
