#pragma once

// Capture of one take at a time from the default input into an AIFF capture file (16-bit signed
// big-endian mono at the input's own rate, first sample byte at 4096).

// Starts capturing into a new file at path (an existing file is replaced), scaling every
// sample by gain (0 = no scaling). Returns 0, or the failing step's status code (-1 when the
// input's rate is 0 or for an unknown failure, AudioSystem::kNoMicrophone when the default
// input is the monitor of an output) after printing why on standard error.
int start_recording(const char *path, double gain);
// Stops the running capture; when it returns the file holds every captured frame and its
// header states the final length. Call only after a successful start.
void stop_recording();

// Whether the default input is a device of the catalogue; false when it cannot be asked.
bool isDefaultInputOmvo();
// The catalogue's gain for the default input, 0 when it has none or cannot be asked.
double getPremultiply();
