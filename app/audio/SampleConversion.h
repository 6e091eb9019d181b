#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// A float sample (full scale ±1.0) as a 16-bit one: rounded to the nearest step and limited at
// full scale, so loud input clips instead of wrapping around.
inline int16_t toInt16Sample(float value)
{
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// 4:1 decimation of 16-bit samples: each output is the mean of four inputs, summed in 32 bits
// and truncated toward zero. count / 4 samples are written; the rest is not used.
inline void quarterRate(const int16_t *in, size_t count, int16_t *out)
{
    for (size_t i = 0; i < count / 4; ++i) {
        const int32_t sum = int32_t(in[4 * i]) + in[4 * i + 1] + in[4 * i + 2] + in[4 * i + 3];
        out[i] = static_cast<int16_t>(sum / 4);
    }
}
