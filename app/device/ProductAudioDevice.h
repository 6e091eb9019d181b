#pragma once

#include "AudioDevice.h"
#include "AudioSystem.h"

#include <QString>

#include <cstdint>
#include <optional>

// How a sound device of the sound server is named against the device catalogue.
namespace ProductAudioDevice {

// The name of the catalogue row whose USB vendor and product id the device carries; else the
// server's name for it ("device.product.name", else the description). A real USB sound device
// usually carries the USB id database's name, not the product's own.
QString catalogueName(const AudioDevice &device);

// A product device of the sound server, with its catalogue name and input gain.
struct Match
{
    AudioDevice device;
    QString name;
    std::optional<double> premultiply; // none when no catalogue row of the name has a gain
};

// The product's device of one side: the first device in the server's order that the catalogue
// knows, that has a stream on that side and can be a default device (so never the monitor of
// an output). 0 found (in *match), -1 none, else the sound server's error (in *error). Every
// device looked at is logged with whether it is the product's.
int32_t findOmvoDevice(AudioSystem &system, AudioSide side, Match *match, AudioError *error);

} // namespace ProductAudioDevice
