// Runs against the private sound server of with-pulse: a pipe source and a null sink.
#include "AudioSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class AudioSystemTest : public testing::TestWithParam<AudioSide>
{
protected:
    void SetUp() override
    {
        AudioError error;
        mSystem = AudioSystem::connect(&error);
        ASSERT_TRUE(mSystem) << error.text.toStdString();
        const auto device = mSystem->defaultDevice(GetParam(), &error);
        ASSERT_TRUE(device) << error.text.toStdString();
        mId = device->id;
    }

    std::unique_ptr<AudioSystem> mSystem;
    QByteArray mId;
};

TEST_P(AudioSystemTest, VolumeOfAChannelIsSetAndReadBack)
{
    for (const float scalar : {0.5f, 1.0f, 0.25f}) {
        ASSERT_TRUE(mSystem->setVolume(GetParam(), mId, 1, scalar).ok());
        AudioError error;
        const auto volume = mSystem->volume(GetParam(), mId, 1, &error);
        ASSERT_TRUE(volume) << error.text.toStdString();
        EXPECT_NEAR(*volume, scalar, 0.001f);
    }
}

TEST_P(AudioSystemTest, ChannelsAndDevicesThatDoNotExistAreErrors)
{
    AudioError error;
    EXPECT_FALSE(mSystem->volume(GetParam(), mId, 0, &error));
    EXPECT_FALSE(error.ok());
    EXPECT_FALSE(mSystem->volume(GetParam(), mId, 3, &error));
    EXPECT_FALSE(error.ok());
    EXPECT_FALSE(mSystem->setVolume(GetParam(), mId, 3, 0.5f).ok());
    EXPECT_FALSE(mSystem->volume(GetParam(), QByteArrayLiteral("no-such-device"), 1, &error));
    EXPECT_FALSE(error.ok());
}

TEST_P(AudioSystemTest, ListenerHearsAVolumeChange)
{
    std::atomic<int> deviceChanges{0};
    const AudioSide side = GetParam();
    ASSERT_TRUE(mSystem
                    ->setListener([&](AudioSystem::Change change, AudioSide changed) {
                        if (change == AudioSystem::Change::Device && changed == side)
                            ++deviceChanges;
                    })
                    .ok());
    ASSERT_TRUE(mSystem->setVolume(side, mId, 1, 0.3f).ok());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (deviceChanges == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(deviceChanges.load(), 0);
    EXPECT_TRUE(mSystem->setListener({}).ok());
}

INSTANTIATE_TEST_SUITE_P(BothSides, AudioSystemTest,
                         testing::Values(AudioSide::Input, AudioSide::Output),
                         [](const testing::TestParamInfo<AudioSide> &instance) {
                             return instance.param == AudioSide::Input ? "Input" : "Output";
                         });

} // namespace
