#pragma once

#include "HIDService.h"

#include <cstdint>

class DeviceCatalogue;
class HIDNotifyPort;

// What the arrival callback works with: the monitor that watches the devices and the catalogue
// that says which are the product's. Both outlive the monitoring.
struct DeviceArrivalContext
{
    HIDNotifyPort *port = nullptr;
    const DeviceCatalogue *catalogue = nullptr;
};

// Whether the service takes this input node for one of the product's: the catalogue knows its
// device (name as the service keeps it, USB ids), and the node reports the key of each button
// that the row gives a cookie, so that of a device with several event nodes only the one with
// the buttons counts. On yes the cookies hold the row's; otherwise both are 0.
bool IsProductButtonNode(const DeviceCatalogue &catalogue, const HIDService &service,
                         const char *name, int32_t *cookieVolDec, int32_t *cookieVolInc);

// The arrival callback: asks the catalogue about each input node handed in and monitors the
// product's devices. refcon is a DeviceArrivalContext.
void DeviceAddedNotification(void *refcon, HIDIterator &iterator);
// Monitors one catalogue device. 0 when it is monitored, else the failing step's status.
int32_t CreateDeviceObject(const HIDService &service, HIDNotifyPort *port, int32_t cookieVolDec,
                           int32_t cookieVolInc);
