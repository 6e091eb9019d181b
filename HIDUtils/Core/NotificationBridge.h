#pragma once

#include <cstdint>

// What the core calls to post a device notification: each makes the payload and posts it on
// the default centre, synchronously unless a modal moment holds it. source is the serial of
// the device's service, so that held events are counted per device.
void PostDeviceAddedNotification(const char *name, uint64_t source);
void PostDeviceRemovedNotification(const char *name, uint64_t source);
void PostButtonPressedNotification(const char *name, int32_t usage, uint64_t source);
void PostButtonReleasedNotification(const char *name, int32_t usage, uint64_t source);
