// The level of a buffer, as the wizard's meter and `omvoctl level` compute it, at the points
// of its scale: the gate, the knee, 0.1, 0.2 and the clip, with and without a gain.
#include "InputLevel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// A square wave's RMS is its amplitude.
std::vector<float> square(float amplitude, size_t count = 882)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = (i / 22) % 2 ? -amplitude : amplitude;
    return samples;
}

struct Point
{
    float rms;
    float gain;
    float level;
};

void PrintTo(const Point &point, std::ostream *os)
{
    *os << "RMS " << point.rms << " gain " << point.gain;
}

class InputLevelTest : public testing::TestWithParam<Point>
{
};

TEST_P(InputLevelTest, BufferGivesTheLevelOfTheScale)
{
    const Point point = GetParam();
    const std::vector<float> samples = square(point.rms);
    // Summed in single precision, as the meter does.
    EXPECT_NEAR(InputLevel::rms(samples.data(), samples.size()), point.rms, point.rms * 1e-5);
    EXPECT_NEAR(InputLevel::level(samples.data(), samples.size(), point.gain), point.level, 0.001);
}

INSTANTIATE_TEST_SUITE_P(ScalePoints, InputLevelTest,
                         testing::Values(Point{0.0f, 0.0f, 0.0f},
                                         Point{0.0152f, 0.0f, 0.0f}, // just below the gate
                                         Point{500.0f / 32767, 0.0f, 0.092f},
                                         Point{1500.0f / 32767, 0.0f, 0.222f},
                                         Point{0.1f, 0.0f, 0.370f}, Point{0.2f, 0.0f, 0.537f},
                                         Point{0.9155f, 0.0f, 0.973f}, // just below the clip
                                         Point{30000.0f / 32767 + 1e-4f, 0.0f, 1.0f},
                                         Point{0.05f, 2.0f, 0.370f}, Point{0.1f, 2.0f, 0.537f},
                                         Point{0.0078f, 2.0f, 0.0937f}, // doubled past the gate
                                         Point{0.5f, 2.0f, 1.0f}));

TEST(InputLevelTest, AnEmptyBufferIsSilence)
{
    EXPECT_EQ(InputLevel::level(nullptr, 0, 2.0f), 0.0f);
}

} // namespace
