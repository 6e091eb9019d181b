#pragma once

#include "AudioDevice.h"

#include <QString>

// How a sound device of the sound server is named against the device catalogue.
namespace ProductAudioDevice {

// The name of the catalogue row whose USB vendor and product id the device carries; else the
// server's name for it ("device.product.name", else the description). A real USB sound device
// usually carries the USB id database's name, not the product's own.
QString catalogueName(const AudioDevice &device);

} // namespace ProductAudioDevice
