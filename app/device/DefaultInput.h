#pragma once

// The default input of the sound server against the device catalogue, for the take's start
// and the on-screen buttons: the device service's knowledge reaches the audio engine only as
// the gain a take carries.

// Whether the default input is a device of the catalogue; false when it cannot be asked.
bool isDefaultInputOmvo();
// The catalogue's gain for the default input, 0 when it has none or cannot be asked.
double getPremultiply();
