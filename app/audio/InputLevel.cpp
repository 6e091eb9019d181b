/*
 * Turns a buffer into a meter level: root mean square first, then gain, gate, clip and a
 * logarithmic curve.
 */
#include "InputLevel.h"

#include <cmath>

namespace InputLevel {

float rms(const float *samples, size_t count)
{
    if (count == 0)
        return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i)
        sum += samples[i] * samples[i];
    return std::sqrt(sum / static_cast<float>(count));
}

float levelOfRms(float rms, float gain)
{
    float r = gain != 0.0f ? rms * gain : rms;
    if (r < kGate)
        r = 0.0f;
    if (r > kClip)
        r = 1.0f;
    // An r of 0 gives log 1 = 0 and an r of 1 gives 1; at kKnee it is log 2 / log 22.84, about
    // 0.22.
    return std::log(1.0f + r / kKnee) / std::log(kNorm);
}

float level(const float *samples, size_t count, float gain)
{
    return levelOfRms(rms(samples, count), gain);
}

} // namespace InputLevel
