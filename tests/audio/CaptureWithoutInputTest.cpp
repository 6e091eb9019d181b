// A sound server without any input device: the capture cannot learn a sample rate.
#include "AudioCapture.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gmock/gmock.h>

TEST(CaptureWithoutInputTest, failsOnSampleRateZero)
{
    const QByteArray path = QFile::encodeName(TestEnvironment::root() + "/_temporary.aiff");
    testing::internal::CaptureStderr();
    const int result = start_recording(path.constData(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: file's sample rate is 0 (-1)\n");
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(isDefaultInputOmvo());
}
