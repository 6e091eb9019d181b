/*
 * Decides which input nodes become monitored devices. Each node from the iterator is looked up by
 * name and USB ids, then checked for the row's button keys; a match is opened as a CHIDDevice and
 * only then announced. A node that fails a step is passed over and the walk goes on.
 */
#include "DeviceArrival.h"

#include "CHIDDevice.h"
#include "DeviceCatalogue.h"
#include "HIDDiagnostics.h"
#include "NotificationBridge.h"

// Both cookie pointers must be non-null, although buttonCookies itself would accept null.
bool IsProductButtonNode(const DeviceCatalogue &catalogue, const HIDService &service,
                         const char *name, int32_t *cookieVolDec, int32_t *cookieVolInc)
{
    if (!catalogue.buttonCookies(name, service.vendorID(), service.productID(), cookieVolDec,
                                 cookieVolInc))
        return false;
    // A row without a cookie for a button asks nothing of the node for that button.
    for (const int32_t cookie : {*cookieVolDec, *cookieVolInc}) {
        // With cookies 0 and 115 only key 115 is tested; with both 0 the catalogue's answer alone
        // decides.
        if (cookie != 0 && !service.reportsKey(cookie)) {
            *cookieVolDec = 0;
            *cookieVolInc = 0;
            return false;
        }
    }
    return true;
}

void DeviceAddedNotification(void *refcon, HIDIterator &iterator)
{
    const auto *context = static_cast<const DeviceArrivalContext *>(refcon);
    HIDNotifyPort *port = context->port;
    hidPrint("==== sDeviceAddedNotification called ====\n");
    while (std::optional<HIDService> service = iterator.next()) {
        char name[256];
        CHIDDevice::copyName(name, service->product());
        const int32_t vendor = service->vendorID();
        const int32_t product = service->productID();
        hidPrint("\tfound device \"%s\" vendorID %ld productID %ld\n", name,
                 static_cast<long>(vendor), static_cast<long>(product));

        int32_t cookieVolDec = 0;
        int32_t cookieVolInc = 0;
        if (!IsProductButtonNode(*context->catalogue, *service, name, &cookieVolDec, &cookieVolInc))
            continue;
        hidPrint("\tDevice \"%s\" matched, trying to construct object...\n", name);
        // Posted only after the device has been adopted, so observers never hear of one that could
        // not be opened.
        if (CreateDeviceObject(*service, port, cookieVolDec, cookieVolInc) == 0)
            PostDeviceAddedNotification(name, service->serial());
    }
    hidPrint("==== sDeviceAddedNotification finished ====\n\n");
}

int32_t CreateDeviceObject(const HIDService &service, HIDNotifyPort *port, int32_t cookieVolDec,
                           int32_t cookieVolInc)
{
    // No exception leaves this function, so one failing device cannot end the caller's walk. If
    // the constructor throws, adopt is never reached.
    try {
        CHIDDevice::adopt(std::make_unique<CHIDDevice>(service, port, cookieVolDec, cookieVolInc));
        return 0;
    } catch (const HIDStatus &failure) {
        hidPrint("Constructor thrown exception 0x%x\n", static_cast<unsigned>(failure.status));
        return failure.status;
    } catch (...) {
        hidPrint("Constructor thrown unknown exception\n");
        return -1;
    }
}
