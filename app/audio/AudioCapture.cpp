#include "AudioCapture.h"

#include "AiffCaptureFile.h"
#include "AudioSystem.h"
#include "CaptureRecorder.h"
#include "Log.h"
#include "SoundServer.h"
#include "StatusCode.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstring>
#include <exception>
#include <optional>

namespace {

// The running capture. It ends in this order: what waits for the server to come back, the
// recorder with its stream, the file.
struct Capture
{
    std::unique_ptr<AiffCaptureFile> file;
    std::unique_ptr<CaptureRecorder> recorder;
    // The device the take records from, and its rate, which the capture file has.
    QByteArray deviceId;
    uint32_t rate = 0;
    std::unique_ptr<QObject> rejoining;
};
Capture capture;

constexpr int kRejoinRetryMilliseconds = 1000;

// The program's connection to the sound server, kept between takes: a take's start finds the
// server's state at hand instead of opening new connections. It ends with the application, as
// its Qt objects must.
SoundServer &soundServer()
{
    static std::unique_ptr<SoundServer> server;
    if (!server) {
        server = std::make_unique<SoundServer>();
        qAddPostRoutine([] {
            capture.rejoining.reset();
            capture.recorder.reset();
            capture.file.reset();
            server.reset();
        });
    }
    return *server;
}

void endCapture()
{
    capture.rejoining.reset();
    capture.recorder.reset();
    capture.file.reset();
}

void rejoin();

void rejoinLater()
{
    if (capture.rejoining)
        QTimer::singleShot(kRejoinRetryMilliseconds, capture.rejoining.get(), rejoin);
}

// The take's stream failed: once the server (a new one, after a restart) has the take's device
// again at the capture file's rate, a new stream goes on filling the take. Until then what the
// microphone hears is lost, and the server is asked again every second.
void rejoin()
{
    if (!capture.recorder || !capture.recorder->streamFailed())
        return;
    AudioError error;
    AudioSystem *system = soundServer().system(&error);
    if (!system) {
        rejoinLater();
        return;
    }
    system->whenCurrent(capture.rejoining.get(), [system] {
        if (!capture.recorder || soundServer().current() != system || !system->connected()) {
            rejoinLater();
            return;
        }
        AudioError listing;
        for (const AudioDevice &device : system->devices(AudioSide::Input, &listing)) {
            if (device.id != capture.deviceId || device.rate != capture.rate || !device.hasStream)
                continue;
            const AudioError opened = capture.recorder->reopen(*system, device);
            Log::info(QStringLiteral("The take's input is back: recording goes on (%1)")
                          .arg(opened.ok() ? QStringLiteral("a new stream") : opened.text));
            if (!opened.ok())
                rejoinLater();
            return;
        }
        rejoinLater();
    });
}

int fail(const QString &step, int code)
{
    endCapture();
    StatusCode::printError(step.toLocal8Bit().constData(), code);
    return code;
}

int startCapture(const char *path, double gain,
                 std::vector<std::shared_ptr<CaptureListener>> listeners)
{
    AudioError error;
    AudioSystem *system = soundServer().system(&error);
    std::optional<AudioDevice> device;
    if (system)
        device = system->defaultMicrophone(&error);
    const uint32_t rate = device ? device->rate : 0;

    QFile::remove(QFile::decodeName(path));
    capture.file = std::make_unique<AiffCaptureFile>(gain, std::move(listeners));
    capture.recorder = std::make_unique<CaptureRecorder>();
    if (!system || error.code == AudioSystem::kNoMicrophone)
        return fail(error.text, error.code);
    if (rate == 0)
        return fail(QStringLiteral("file's sample rate is 0"), -1);

    if (int code = capture.file->create(path, rate, CaptureRecorder::kBufferFrames)) {
        return fail(QStringLiteral("creating the capture file %1: %2")
                        .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(code))),
                    code);
    }
    capture.recorder->setFile(capture.file.get());
    error = capture.recorder->start(*system, *device);
    if (!error.ok())
        return fail(error.text, error.code);
    capture.deviceId = device->id;
    capture.rate = rate;
    capture.rejoining = std::make_unique<QObject>();
    // Only a take that was being recorded goes on: one whose stream never started is told as a
    // start that failed.
    capture.recorder->setFailureHandler([] {
        if (capture.recorder && capture.recorder->everStarted())
            rejoinLater();
    });
    return 0;
}

} // namespace

void connect_sound_server()
{
    AudioError error;
    soundServer().system(&error);
}

void wait_for_sound_server()
{
    AudioError error;
    if (AudioSystem *system = soundServer().system(&error))
        system->waitUntilCurrent();
}

int start_recording(const char *path, double gain,
                    std::vector<std::shared_ptr<CaptureListener>> listeners)
{
    try {
        return startCapture(path, gain, std::move(listeners));
    } catch (const std::exception &) {
        endCapture();
        StatusCode::printUnknownError();
        return -1;
    }
}

bool is_capture_running()
{
    return capture.recorder && capture.recorder->running();
}

int wait_for_capture_start()
{
    if (!capture.recorder)
        return -1;
    const AudioError error = capture.recorder->waitUntilStarted();
    if (!error.ok())
        StatusCode::printError(error.text.toLocal8Bit().constData(), error.code);
    return error.code;
}

int stop_recording()
{
    if (!capture.recorder)
        return 0;
    capture.recorder->stop();
    const uint64_t dropped = capture.recorder->droppedFrames();
    const int writeError = capture.recorder->writeError();
    const int streamError = capture.recorder->streamError();
    capture.recorder.reset();
    const uint64_t written = capture.file->frames();
    const int closeError = capture.file->close();
    endCapture();
    Log::info(QStringLiteral("Capture stopped: %1 frames written, %2 frames dropped")
                  .arg(written)
                  .arg(dropped));
    if (writeError || closeError) {
        Log::error(
            QStringLiteral("The capture file is incomplete: %1")
                .arg(QString::fromLocal8Bit(strerror(writeError ? writeError : closeError))));
    }
    return written == 0 ? streamError : 0;
}

std::optional<AudioDevice> default_input_device()
{
    AudioError error;
    AudioSystem *system = soundServer().system(&error);
    return system ? system->defaultMicrophone(&error) : std::nullopt;
}
