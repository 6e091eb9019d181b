// Runs against the private sound server of with-pulse (and of with-pipewire): a pipe source
// "mic" and a null sink "spk".
#include "AudioSystem.h"
#include "Lateness.h"
#include "PulseConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <pulse/error.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

constexpr qint64 kLimit = PulseConnection::kTimeLimit.count();
// Room beyond the time limit for a loaded machine, yet short of a second wait.
constexpr int kReported = int(kLimit) + 1500;

std::unique_ptr<AudioSystem> connectedSystem()
{
    AudioError error;
    auto system = AudioSystem::connect(&error);
    if (system)
        error = system->waitUntilConnected();
    EXPECT_TRUE(error.ok()) << error.text.toStdString();
    return error.ok() ? std::move(system) : nullptr;
}

// The outcome of a default-device change, once it came.
std::optional<AudioError> setDefault(AudioSystem &system, AudioSide side, const QByteArray &id)
{
    std::optional<AudioError> outcome;
    QObject context;
    system.setDefaultDevice(side, id, &context, [&](const AudioError &error) { outcome = error; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, kReported));
    return outcome;
}

QString pactl(const QStringList &arguments)
{
    QProcess run;
    run.start(QStringLiteral("pactl"), arguments);
    EXPECT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

bool listed(AudioSystem &system, AudioSide side, const QByteArray &id)
{
    AudioError error;
    for (const AudioDevice &device : system.devices(side, &error)) {
        if (device.id == id)
            return true;
    }
    return false;
}

class AudioSystemTest : public testing::TestWithParam<AudioSide>
{
protected:
    void SetUp() override
    {
        mSystem = connectedSystem();
        ASSERT_TRUE(mSystem);
        AudioError error;
        const auto device = mSystem->defaultDevice(GetParam(), &error);
        ASSERT_TRUE(device) << error.text.toStdString();
        mId = device->id;
    }
    // Counts, from now on, the signals that a device of the test's side changed.
    void countDeviceChanges()
    {
        QObject::connect(mSystem.get(), &AudioSystem::changed,
                         [this](AudioSystem::Change change, AudioSide changed) {
                             if (change == AudioSystem::Change::Device && changed == GetParam())
                                 ++mDeviceChanges;
                         });
    }

    std::unique_ptr<AudioSystem> mSystem;
    QByteArray mId;
    int mDeviceChanges = 0;
};

// The value set is read back at once, and stays once the server has confirmed it.
TEST_P(AudioSystemTest, VolumeOfAChannelIsSetAndReadBack)
{
    for (const float scalar : {0.5f, 1.0f, 0.25f}) {
        ASSERT_TRUE(mSystem->setVolume(GetParam(), mId, 1, scalar).ok());
        AudioError error;
        const auto volume = mSystem->volume(GetParam(), mId, 1, &error);
        ASSERT_TRUE(volume) << error.text.toStdString();
        EXPECT_NEAR(*volume, scalar, 0.001f);
    }
    ASSERT_TRUE(mSystem->waitUntilCurrent().ok());
    AudioError error;
    EXPECT_NEAR(mSystem->volume(GetParam(), mId, 1, &error).value_or(-1), 0.25f, 0.001f);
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
    const auto outcome = setDefault(*mSystem, GetParam(), QByteArrayLiteral("no-such-device"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text.toStdString(), "no audio device named no-such-device");
}

// A volume changed by another program arrives in the cache, told by signal.
TEST_P(AudioSystemTest, AVolumeChangedElsewhereArrivesBySignal)
{
    const AudioSide side = GetParam();
    countDeviceChanges();
    pactl({side == AudioSide::Input ? QStringLiteral("set-source-volume")
                                    : QStringLiteral("set-sink-volume"),
           QString::fromUtf8(mId), QStringLiteral("30%")});
    AudioError error;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return mDeviceChanges > 0 &&
                   std::abs(mSystem->volume(side, mId, 1, &error).value_or(-1) - 0.3f) < 0.01f;
        },
        5000))
        << mDeviceChanges << " changes, " << error.text.toStdString();
}

// A device plugged in and out (a module loaded and unloaded) is in the cache and gone again,
// each told by signal.
TEST_P(AudioSystemTest, DevicesPluggedAndUnpluggedArriveBySignal)
{
    const AudioSide side = GetParam();
    countDeviceChanges();
    const QByteArray id = side == AudioSide::Input ? "plugged_in" : "plugged_out";
    const QString fifo =
        QDir::tempPath() +
        QStringLiteral("/omvo-plugged-%1.fifo").arg(QCoreApplication::applicationPid());
    const QString module =
        side == AudioSide::Input
            ? pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                     QStringLiteral("source_name=") + QString::fromUtf8(id), "file=" + fifo,
                     QStringLiteral("format=s16le"), QStringLiteral("rate=44100"),
                     QStringLiteral("channels=1")})
            : pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=") + QString::fromUtf8(id)});
    auto unload = qScopeGuard([&] { pactl({QStringLiteral("unload-module"), module}); });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return mDeviceChanges > 0 && listed(*mSystem, side, id); }, 5000));

    mDeviceChanges = 0;
    unload.dismiss();
    pactl({QStringLiteral("unload-module"), module});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return mDeviceChanges > 0 && !listed(*mSystem, side, id); }, 5000));
    QFile::remove(fifo);
}

INSTANTIATE_TEST_SUITE_P(BothSides, AudioSystemTest,
                         testing::Values(AudioSide::Input, AudioSide::Output),
                         [](const testing::TestParamInfo<AudioSide> &instance) {
                             return instance.param == AudioSide::Input ? "Input" : "Output";
                         });

// One operation started while the server is stopped: `start` begins it and says whether it
// reported its failure (waited for with the event loop running); `after` checks, once the
// server runs again, that it completes or can be done again.
struct StalledCase
{
    const char *name;
    std::function<std::function<bool()>(AudioSystem &system)> start;
    std::function<void(AudioSystem &system)> after;
    friend void PrintTo(const StalledCase &c, std::ostream *os) { *os << c.name; }
};

class StalledServerTest : public testing::TestWithParam<StalledCase>
{
};

// A server that stops answering (SIGSTOP) leaves the thread that asks it running: the
// operation returns at once and its failure arrives within the time limit; once the server
// answers again, it completes.
TEST_P(StalledServerTest, TheCallerNeverWaitsAndLearnsTheOutcome)
{
    const pid_t server = qEnvironmentVariableIntValue("OMVO_PULSE_PID");
    ASSERT_GT(server, 0);
    const auto system = connectedSystem();
    ASSERT_TRUE(system);

    ASSERT_EQ(kill(server, SIGSTOP), 0);
    auto resume = qScopeGuard([server] { kill(server, SIGCONT); });
    Lateness lateness(1);
    QElapsedTimer clock;
    clock.start();
    const std::function<bool()> reported = GetParam().start(*system);
    EXPECT_TRUE(QTest::qWaitFor(reported, kReported));
    EXPECT_GE(clock.elapsed(), kLimit - 100) << "failed before the time limit";
    // Generous for a loaded machine, far below the time limit a wait would take.
    EXPECT_LT(lateness.longestGap(), 250);

    resume.dismiss();
    ASSERT_EQ(kill(server, SIGCONT), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return system->state() == AudioSystem::State::Ready; }, 5000));
    GetParam().after(*system);
    EXPECT_LT(lateness.longestGap(), 250);
}

std::function<bool()> listWhileStopped(AudioSystem &system)
{
    AudioError error;
    // The cache answers at once; its question tells that the server is silent.
    EXPECT_FALSE(system.devices(AudioSide::Input, &error).empty());
    EXPECT_TRUE(error.ok()) << error.text.toStdString();
    return [&system] {
        AudioError now;
        const auto devices = system.devices(AudioSide::Input, &now);
        if (now.ok())
            return false;
        EXPECT_TRUE(devices.empty());
        EXPECT_EQ(now.code, PA_ERR_TIMEOUT);
        EXPECT_EQ(now.text.toStdString(),
                  "listing the audio devices: the sound server does not answer");
        EXPECT_EQ(system.setMute(AudioSide::Input, "mic", false).code, PA_ERR_TIMEOUT);
        EXPECT_FALSE(system.defaultMicrophone(&now));
        EXPECT_EQ(now.code, PA_ERR_TIMEOUT);
        return true;
    };
}

void listedAgain(AudioSystem &system)
{
    AudioError error;
    const auto device = system.defaultMicrophone(&error);
    ASSERT_TRUE(device) << error.text.toStdString();
    EXPECT_EQ(device->id, "mic");
}

std::function<bool()> setDefaultWhileStopped(AudioSystem &system)
{
    auto outcome = std::make_shared<std::optional<AudioError>>();
    system.setDefaultDevice(AudioSide::Input, "spk.monitor", &system,
                            [outcome](const AudioError &error) { *outcome = error; });
    EXPECT_FALSE(outcome->has_value()) << "answered within the call";
    return [outcome] {
        if (!outcome->has_value())
            return false;
        EXPECT_EQ((*outcome)->code, PA_ERR_TIMEOUT);
        EXPECT_EQ((*outcome)->text.toStdString(),
                  "setting the default device: the sound server does not answer");
        return true;
    };
}

// The change was sent: the server makes it once it runs again, and the cache follows.
void defaultChangedAfterAll(AudioSystem &system)
{
    AudioError error;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto device = system.defaultDevice(AudioSide::Input, &error);
            return device && device->id == "spk.monitor";
        },
        5000))
        << error.text.toStdString();
    const auto restored = setDefault(system, AudioSide::Input, "mic");
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->ok()) << restored->text.toStdString();
}

std::function<bool()> captureWhileStopped(AudioSystem &system)
{
    AudioError error;
    const auto device = system.defaultMicrophone(&error);
    EXPECT_TRUE(device) << error.text.toStdString();
    if (!device)
        return [] { return true; };
    // Held by the check, which ends before the system does.
    std::shared_ptr<RecordStream> stream = system.openRecordStream(
        *device, [](const float *, size_t) {}, &error);
    EXPECT_TRUE(stream) << error.text.toStdString();
    if (!stream)
        return [] { return true; };
    auto failure = std::make_shared<std::optional<AudioError>>();
    QObject::connect(stream.get(), &RecordStream::failed,
                     [failure](const AudioError &failed) { *failure = failed; });
    return [failure, stream] {
        if (!failure->has_value())
            return false;
        EXPECT_EQ((*failure)->code, PA_ERR_TIMEOUT);
        EXPECT_EQ((*failure)->text.toStdString(),
                  "starting the record stream: the sound server does not answer");
        EXPECT_TRUE(stream->lost());
        EXPECT_FALSE(stream->running());
        return true;
    };
}

void capturesAgain(AudioSystem &system)
{
    AudioError error;
    const auto device = system.defaultMicrophone(&error);
    ASSERT_TRUE(device) << error.text.toStdString();
    bool started = false;
    auto stream = system.openRecordStream(
        *device, [](const float *, size_t) {}, &error);
    ASSERT_TRUE(stream) << error.text.toStdString();
    QObject::connect(stream.get(), &RecordStream::started, [&] { started = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return started; }, 5000));
    EXPECT_TRUE(stream->running());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StalledServerTest,
    testing::Values(StalledCase{"listing", listWhileStopped, listedAgain},
                    StalledCase{"defaultChange", setDefaultWhileStopped, defaultChangedAfterAll},
                    StalledCase{"captureStart", captureWhileStopped, capturesAgain}),
    [](const auto &instance) { return std::string(instance.param.name); });

// With no microphone the server makes the monitor of an output the default input; that is
// never taken as a microphone.
TEST(MicrophoneTest, MonitorOfAnOutputIsNoMicrophone)
{
    const auto system = connectedSystem();
    ASSERT_TRUE(system);
    const auto changed = setDefault(*system, AudioSide::Input, "spk.monitor");
    ASSERT_TRUE(changed && changed->ok()) << (changed ? changed->text.toStdString() : "no answer");
    const auto restore = qScopeGuard([&] {
        const auto restored = setDefault(*system, AudioSide::Input, "mic");
        EXPECT_TRUE(restored && restored->ok());
    });

    AudioError error;
    EXPECT_FALSE(system->defaultMicrophone(&error));
    EXPECT_EQ(error.code, AudioSystem::kNoMicrophone);
    const auto monitor = system->defaultDevice(AudioSide::Input, &error);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->monitor);
    EXPECT_FALSE(monitor->canBeDefault);
}

} // namespace
