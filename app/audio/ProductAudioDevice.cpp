/*
 * Looks up a device's USB ids in the catalogue and falls back to the device's own name.
 */
#include "ProductAudioDevice.h"

#include "OmvoHIDUtils.h"

namespace ProductAudioDevice {

QString catalogueName(const AudioDevice &device)
{
    // With both ids 0 the search is skipped, so a catalogue row with zero ids cannot match.
    if (device.usbVendor != 0 || device.usbProduct != 0) {
        for (const CatalogueEntry &entry : OmvoHIDUtils::catalogueEntries()) {
            if (entry.name && entry.vendorID == device.usbVendor &&
                entry.productID == device.usbProduct)
                return QString::fromStdString(*entry.name);
        }
    }
    return device.name;
}

} // namespace ProductAudioDevice
