#pragma once

#include "DeviceTestbed.h"

#include <optional>

// Plugs the variant's product into the test bed and starts the device service on a catalogue
// that lists it, as the program's tests and benchmarks begin; the device, or none when the
// service did not start. In a file of its own: only programs of a variant link it.
std::optional<TestDevice> plugProductAndStartService(DeviceTestbed &bed);
