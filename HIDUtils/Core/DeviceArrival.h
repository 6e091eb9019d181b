#pragma once

#include "HIDService.h"

#include <cstdint>

class HIDNotifyPort;

// The arrival callback: asks the catalogue about each input node handed in and monitors the
// product's devices. refcon is the notification port.
void DeviceAddedNotification(void *refcon, HIDIterator &iterator);
// Monitors one catalogue device. 0 when it is monitored, else the failing step's status.
int32_t CreateDeviceObject(const HIDService &service, HIDNotifyPort *port, int32_t cookieVolDec,
                           int32_t cookieVolInc);
