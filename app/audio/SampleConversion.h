#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// A float sample (full scale ±1.0) as a 16-bit one: rounded to the nearest step and limited at
// full scale, so loud input clips instead of wrapping around.
inline int16_t toInt16Sample(float value)
{
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}
