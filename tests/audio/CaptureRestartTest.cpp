// A take whose sound server restarts during it: the take goes on with the server that came
// back, instead of keeping silence for the rest of it.
#include "AiffCaptureFile.h"
#include "AudioCapture.h"
#include "PrivateSoundServer.h"
#include "SoundDevices.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// The frames the capture file's header counts now.
uint64_t framesIn(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const auto header = AiffCaptureFile::readHeader(fd);
    ::close(fd);
    return header ? header->frames : 0;
}

// A microphone that hears silence without end: a remap of an output's monitor, as the server
// makes of a microphone that nobody speaks into.
std::unique_ptr<SoundDevices> addMicrophone()
{
    auto devices = std::make_unique<SoundDevices>();
    devices->addSink("restart_out", QStringLiteral("Speaker"), {});
    SoundDevices::pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                         QStringLiteral("source_name=restart_in"),
                         QStringLiteral("master=restart_out.monitor")});
    SoundDevices::pactl({QStringLiteral("set-default-source"), QStringLiteral("restart_in")});
    return devices;
}

TEST(CaptureRestartTest, aTakeGoesOnWithTheServerThatCameBack)
{
    PrivateSoundServer pulse;
    ASSERT_TRUE(pulse.start());
    std::unique_ptr<SoundDevices> devices = addMicrophone();
    wait_for_sound_server();
    const QString path =
        TestEnvironment::makeFolder(QStringLiteral("restart")) + QStringLiteral("/_temporary.aiff");
    ASSERT_EQ(start_recording(QFile::encodeName(path).constData(), 0), 0);
    ASSERT_EQ(wait_for_capture_start(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return framesIn(path) > 0; }, 10000));

    pulse.stop();
    // Its modules went with the server; their numbers may be the new server's.
    devices.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return !is_capture_running(); }, 10000));
    const uint64_t before = framesIn(path);
    ASSERT_TRUE(pulse.start());
    devices = addMicrophone();

    EXPECT_TRUE(QTest::qWaitFor([] { return is_capture_running(); }, 20000))
        << "no new stream from the server that came back";
    EXPECT_TRUE(QTest::qWaitFor([&] { return framesIn(path) > before; }, 10000));
    EXPECT_EQ(stop_recording(), 0);
}

} // namespace
