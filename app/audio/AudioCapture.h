#pragma once

#include "AudioDevice.h"
#include "CaptureListener.h"

#include <memory>
#include <optional>
#include <vector>

// Capture of one take at a time from the default input into an AIFF capture file (16-bit signed
// big-endian mono at the input's own rate, first sample byte at 4096).

// Starts the program's connection to the sound server without waiting for it, so that the
// first take finds the server's state at hand. Every function here connects when needed.
void connect_sound_server();
// For callers without a window (the command line, tests): waits until that connection is made
// and holds what the server knew at the call, or has failed, which the sound server's time
// limit decides.
void wait_for_sound_server();

// Starts capturing into a new file at path (an existing file is replaced), scaling every
// sample by gain (0 = no scaling). Returns 0, or the failing step's status code (-1 when the
// input's rate is 0 or for an unknown failure, AudioSystem::kNoMicrophone when the default
// input is the monitor of an output) after printing why on standard error. It does not wait
// for the server to start the record stream: the first samples reach the file once it runs.
// listeners hear every block written and the capture's end (the take's encoders).
int start_recording(const char *path, double gain,
                    std::vector<std::shared_ptr<CaptureListener>> listeners = {});
// Whether the running capture's record stream runs; false until the server started it, and
// after it failed (logged).
bool is_capture_running();
// For callers without a window: waits until the capture's record stream runs or has failed;
// 0, or the failure's status code after printing why on standard error.
int wait_for_capture_start();
// Stops the running capture; when it returns the file holds every captured frame and its
// header states the final length. Call only after a successful start. 0, or the status code of
// the record stream's failure when it failed before a single frame was captured: a take
// without sound.
int stop_recording();

// The sound server's default input as the program knows it; none when it cannot be asked.
std::optional<AudioDevice> default_input_device();
