// Runs against the private sound server of with-pulse: a pipe source and a null sink.
#include "AudioSystem.h"
#include "PulseConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <pulse/error.h>

#include <atomic>
#include <chrono>
#include <csignal>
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

// A server that stops answering (stopped, or too busy) ends every wait within the time limit,
// and the next ones at once, until it answers again.
TEST(StalledServerTest, WaitsEndWithoutAnAnswerAndTheServerIsFoundAgain)
{
    const pid_t server = qEnvironmentVariableIntValue("OMVO_PULSE_PID");
    ASSERT_GT(server, 0);
    AudioError error;
    const auto system = AudioSystem::connect(&error);
    ASSERT_TRUE(system) << error.text.toStdString();

    constexpr qint64 limit = PulseConnection::kTimeLimit.count();
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    auto resume = qScopeGuard([server] { kill(server, SIGCONT); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(system->devices(AudioSide::Input, &error).empty());
    EXPECT_EQ(error.code, PA_ERR_TIMEOUT);
    EXPECT_EQ(error.text.toStdString(),
              "asking for the defaults: the sound server does not answer");
    // Room for a loaded machine beyond the limit, yet short of a second wait.
    EXPECT_LT(clock.restart(), limit + 1500);
    EXPECT_FALSE(system->defaultMicrophone(&error));
    EXPECT_EQ(error.code, PA_ERR_TIMEOUT);
    EXPECT_EQ(system->setMute(AudioSide::Input, "mic", false).code, PA_ERR_TIMEOUT);
    // Both at once: a wait of its own for either would take the whole limit.
    EXPECT_LT(clock.elapsed(), limit / 2);

    resume.dismiss();
    ASSERT_EQ(kill(server, SIGCONT), 0);
    // Its answer to the question it was asked while stalled ends the stall.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<AudioDevice> device;
    while (!(device = system->defaultMicrophone(&error)) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(device) << error.text.toStdString();
    EXPECT_EQ(device->id, "mic");
}

// With no microphone the server makes the monitor of an output the default input; that is
// never taken as a microphone.
TEST(MicrophoneTest, MonitorOfAnOutputIsNoMicrophone)
{
    AudioError error;
    const auto system = AudioSystem::connect(&error);
    ASSERT_TRUE(system) << error.text.toStdString();
    ASSERT_TRUE(system->setDefaultDevice(AudioSide::Input, "spk.monitor").ok());
    const auto restore =
        qScopeGuard([&] { EXPECT_TRUE(system->setDefaultDevice(AudioSide::Input, "mic").ok()); });

    EXPECT_FALSE(system->defaultMicrophone(&error));
    EXPECT_EQ(error.code, AudioSystem::kNoMicrophone);
    const auto monitor = system->defaultDevice(AudioSide::Input, &error);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->monitor);
    EXPECT_FALSE(monitor->canBeDefault);
}

} // namespace
