// A sound server without any input device: the capture cannot learn a sample rate. PipeWire
// makes the monitor of its dummy output the default input instead, which is no microphone.
#include "AudioCapture.h"
#include "AudioSystem.h"
#include "DefaultInput.h"
#include "TestEnvironment.h"

#include <QFile>

#include <gmock/gmock.h>

TEST(CaptureWithoutInputTest, failsOnSampleRateZero)
{
    const QByteArray path = QFile::encodeName(TestEnvironment::root() + "/_temporary.aiff");
    wait_for_sound_server();
    testing::internal::CaptureStderr();
    const int result = start_recording(path.constData(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    if (TestEnvironment::onPipeWire()) {
        EXPECT_THAT(errors, testing::StartsWith("Error: no microphone is connected"));
        EXPECT_EQ(result, AudioSystem::kNoMicrophone);
    } else {
        EXPECT_EQ(errors, "Error: file's sample rate is 0 (-1)\n");
        EXPECT_EQ(result, -1);
    }
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path)));
    EXPECT_FALSE(isDefaultInputOmvo());
}
