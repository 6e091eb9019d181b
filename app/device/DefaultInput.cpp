/*
 * Resolves the default input to its catalogue name anew on each call, then asks the catalogue
 * about that name.
 */
#include "DefaultInput.h"

#include "AudioCapture.h"
#include "OmvoHIDUtils.h"
#include "ProductAudioDevice.h"

namespace {

std::optional<QString> defaultInputName()
{
    const std::optional<AudioDevice> device = default_input_device();
    if (!device)
        return std::nullopt;
    return ProductAudioDevice::catalogueName(*device);
}

} // namespace

bool isDefaultInputOmvo()
{
    const auto name = defaultInputName();
    return name && OmvoHIDUtils::isOmvoDeviceByName(*name);
}

double getPremultiply()
{
    const auto name = defaultInputName();
    // value_or covers a device without a gain, the other branch a missing device.
    return name ? OmvoHIDUtils::getPremultiply(*name).value_or(0.0) : 0.0;
}
