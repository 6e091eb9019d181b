/*
 * Names sound devices by the catalogue and picks the first usable product device of one side. The
 * pick goes through catalogueName, so a device whose USB ids are in the catalogue is judged by the
 * name there, whatever the server calls it.
 */
#include "ProductAudioDevice.h"

#include "Log.h"
#include "OmvoHIDUtils.h"

namespace ProductAudioDevice {

QString catalogueName(const AudioDevice &device)
{
    // One nonzero id is enough to start the search, but a row must match both.
    if (device.usbVendor != 0 || device.usbProduct != 0) {
        for (const CatalogueEntry &entry : OmvoHIDUtils::catalogueEntries()) {
            if (entry.name && entry.vendorID == device.usbVendor &&
                entry.productID == device.usbProduct)
                return QString::fromStdString(*entry.name);
        }
    }
    return device.name;
}

int32_t findOmvoDevice(AudioSystem &system, AudioSide side, Match *match, AudioError *error)
{
    const std::vector<AudioDevice> devices = system.devices(side, error);
    if (!error->ok()) {
        Log::error(QStringLiteral("Could not get the device list: %1").arg(error->text));
        return error->code;
    }
    for (const AudioDevice &device : devices) {
        const QString name = catalogueName(device);
        const bool known = OmvoHIDUtils::isOmvoDeviceByName(name);
        Log::info(
            QStringLiteral("findOmvoDevice - discovered device \"%1\" ID %2, is Omvo device %3")
                .arg(name)
                .arg(device.index)
                .arg(known ? 1 : 0));
        // A known device that fails these tests does not end the search; a later one can still be
        // chosen.
        if (!known || !device.hasStream || !device.canBeDefault)
            continue;
        *match = {device, name, OmvoHIDUtils::getPremultiply(name)};
        return 0;
    }
    // Here *error is ok and *match is untouched, so the caller must not read the match.
    return -1;
}

} // namespace ProductAudioDevice
