/*
 * Turns the core's device events, given as plain C strings, into notification objects and passes
 * them to the hold, which posts them at once or keeps them while a modal moment lasts.
 */
#include "NotificationBridge.h"

#include "NotificationHold.h"
#include "OmvoNotification.h"

namespace {

void post(const char *notification, const char *name, int32_t usage, uint64_t source)
{
    // The product name is a byte string; the platform's default encoding makes it a string.
    NotificationHold::instance().post(source, notification,
                                      OmvoNotification(QString::fromLocal8Bit(name), usage));
}

} // namespace

void PostDeviceAddedNotification(const char *name, uint64_t source)
{
    // Arrival and removal concern the whole device and not one of its buttons, so the usage is 0.
    post(OmvoDeviceAddedNotification, name, 0, source);
}

void PostDeviceRemovedNotification(const char *name, uint64_t source)
{
    post(OmvoDeviceRemovedNotification, name, 0, source);
}

void PostButtonPressedNotification(const char *name, int32_t usage, uint64_t source)
{
    post(OmvoButtonPressedNotification, name, usage, source);
}

void PostButtonReleasedNotification(const char *name, int32_t usage, uint64_t source)
{
    post(OmvoButtonReleasedNotification, name, usage, source);
}
