#pragma once

#include <cstddef>

// The level of one buffer of input as the setup wizard's meter shows it and `omvoctl level`
// prints it: the buffer's RMS, times the device's catalogue gain, gated below 500/32767 and
// clipped above 30000/32767, on a logarithmic scale from 0 to 1. Single precision throughout,
// with no smoothing: each buffer stands alone.
namespace InputLevel {

constexpr float kGate = 500.0f / 32767.0f;
constexpr float kClip = 30000.0f / 32767.0f;
constexpr float kKnee = 1500.0f / 32767.0f;
constexpr float kNorm = 1.0f + 32767.0f / 1500.0f;
// The meter's zones: green up to the first bound, yellow up to the second, red above.
constexpr float kYellowFrom = 0.5f;
constexpr float kRedFrom = 0.75f;

// The root mean square of the samples; 0 for none.
float rms(const float *samples, size_t count);
// The level of an RMS; a gain of 0 leaves it as it is.
float levelOfRms(float rms, float gain);
// Both together: the level of a buffer.
float level(const float *samples, size_t count, float gain);

} // namespace InputLevel
