/*
 * Plugs the device before the service starts, so that initialisation finds it already present and
 * listed.
 */
#include "ProductDevice.h"

#include "OmvoHIDUtils.h"
#include "Variant.h"

std::optional<TestDevice> plugProductAndStartService(DeviceTestbed &bed)
{
    const TestDevice device = bed.plug(Variant::kDeviceLabel, kVendor, kProduct);
    if (OmvoHIDUtils::initializeHIDUtils(writeCatalogue({row(Variant::kDeviceLabel)})) != 0)
        return std::nullopt;
    return device;
}
