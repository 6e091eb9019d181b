// How much of the first word a push-to-talk press loses: from the press of the device's button
// to the first sample of the take. Everything is real but the device and the microphone: the
// program's shell, a umockdev device, and the private sound server's pipe source, which a
// thread of this program feeds at the pace of a real microphone. At the moment of the press it
// writes a click into the input, and another shortly before the release. A reference recording
// of the same input (parec, running throughout) places both clicks on the server's own timeline;
// where the second click lies in the saved take then gives the take's first sample on it. (A
// pipe source is read at the server's pace, not the writer's: the writer's count of frames is
// no clock.) The reference keeps the input running, so a source's wake-up from suspension is
// not part of the figure.
// Run: tests/support/with-services --pulse --umockdev -- build/bench/bench_first_syllable
//          [PRESSES [mp3]]
//      tests/support/with-services --pipewire --umockdev -- build/bench/bench_first_syllable
#include "AudioTestFiles.h"
#include "DeviceTestbed.h"
#include "MonitorShell.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoHIDUtils.h"
#include "OmvoPrefs.h"
#include "OmvoRecording.h"
#include "OmvoRecordingsManager.h"
#include "ProductDevice.h"
#include "PulseTestInput.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int16_t kClickLevel = 30000;
constexpr int kClickFrames = 32;

// Writes silence into the pipe source at the pace of a microphone, 5 ms at a time, with a click
// where asked for; counts the frames written, so that a click's place in the input is known.
class Microphone
{
public:
    explicit Microphone(uint32_t rate) : mRate(rate)
    {
        mFd = ::open(qgetenv("OMVO_PULSE_FIFO").constData(), O_WRONLY | O_CLOEXEC);
        if (mFd >= 0)
            mThread = std::thread([this] { run(); });
    }
    ~Microphone()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mFd >= 0)
            ::close(mFd);
    }
    bool open() const { return mFd >= 0; }

    // Writes a click with the next chunk and runs `then` right after it.
    void click(std::function<void()> then)
    {
        std::unique_lock lock(mMutex);
        mThen = std::move(then);
        mClickAsked = true;
        mDone.wait(lock, [this] { return !mClickAsked; });
    }

private:
    void run()
    {
        const uint32_t chunk = mRate / 200;
        std::vector<int16_t> samples(chunk);
        auto next = std::chrono::steady_clock::now();
        while (!mStop) {
            std::fill(samples.begin(), samples.end(), 0);
            std::function<void()> then;
            bool clicked = false;
            {
                std::lock_guard lock(mMutex);
                if (mClickAsked) {
                    std::fill(samples.begin(), samples.begin() + kClickFrames, kClickLevel);
                    then = std::move(mThen);
                    clicked = true;
                }
            }
            if (::write(mFd, samples.data(), samples.size() * sizeof(int16_t)) < 0)
                return;
            if (clicked) {
                if (then)
                    then();
                std::lock_guard lock(mMutex);
                mClickAsked = false;
                mDone.notify_all();
            }
            next += std::chrono::microseconds(1000000LL * chunk / mRate);
            std::this_thread::sleep_until(next);
        }
    }

    uint32_t mRate;
    int mFd = -1;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mClickAsked = false;
    std::function<void()> mThen;
};

// Where the clicks of a recording start, in its frames.
std::vector<qsizetype> clicks(const std::vector<int16_t> &samples)
{
    std::vector<qsizetype> found;
    qsizetype loudAt = -100;
    for (qsizetype i = 0; i < qsizetype(samples.size()); ++i) {
        if (std::abs(int(samples[i])) > kClickLevel / 3) {
            if (i - loudAt > 8)
                found.push_back(i);
            loudAt = i;
        }
    }
    return found;
}

std::vector<int16_t> readRaw(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> samples(size_t(bytes.size()) / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(int16_t));
    return samples;
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    // No window needs a screen here: offscreen unless a platform was chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // With "mp3" the takes are MP3 (high quality), whose press also loads the codecs at the
    // first take: the decoder removes LAME's delay, as the encoder's tag says.
    const bool mp3 = argc > 2 && qstrcmp(argv[2], "mp3") == 0;

    const QString folder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
    OmvoPrefs::setInt(0, OmvoPrefs::kLaunchAtUserLogin);
    OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    // High-quality WAV (no encoder delay), or high-quality MP3.
    OmvoPrefs::setInt(mp3 ? 3 : 2, OmvoPrefs::kAudioEncoding);
    OmvoPrefs::setInt(OmvoAudioController::kModeSave, OmvoPrefs::kButtonAMode);

    ScriptedDialogs dialogs;
    MonitorShell shell(dialogs);
    DeviceTestbed bed;
    const std::optional<TestDevice> plugged = plugProductAndStartService(bed);
    if (!plugged) {
        std::fprintf(stderr, "the device service did not start (run under with-umockdev)\n");
        return 1;
    }
    const TestDevice device = *plugged;
    const auto stopDevices = qScopeGuard([] { OmvoHIDUtils::shutDownHIDUtils(); });
    const uint32_t rate = PulseTestInput::rate();
    Microphone microphone(rate);
    if (!microphone.open()) {
        std::fprintf(stderr, "no pipe source to feed (run under with-pulse or with-pipewire)\n");
        return 1;
    }
    OmvoGeneralController &general = shell.generalController();
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    const auto idle = [&] { return general.recordingState() == OmvoGeneralController::Idle; };

    const QString referencePath = TestEnvironment::root() + QStringLiteral("/reference.raw");
    QProcess reference;
    reference.start(QStringLiteral("parec"),
                    {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(rate),
                     QStringLiteral("--latency-msec=10"), QStringLiteral("-d"),
                     QStringLiteral("mic"), referencePath});
    if (!reference.waitForStarted())
        return 1;
    QTest::qWait(500);

    // Where the second click of each take lies in it, in seconds.
    std::vector<double> secondClick;
    for (int i = 0; i < presses; ++i) {
        const qsizetype before = recordings.size();
        microphone.click([&] { bed.press(device, {{kKeyUp, 1}}); });
        QTest::qWait(400);
        microphone.click({});
        QTest::qWait(300);
        bed.press(device, {{kKeyUp, 0}});
        if (!QTest::qWaitFor([&] { return recordings.size() > before && idle(); }, 30000)) {
            std::fprintf(stderr, "press %d gave no take\n", i + 1);
            return 1;
        }
        const QString path = recordings.recordingAtIndex(recordings.size() - 1)->fpath();
        const AudioTestFiles::SoundFile take = AudioTestFiles::readWithSndfile(path);
        const std::vector<qsizetype> inTake =
            take.opened ? clicks(take.samples) : std::vector<qsizetype>{};
        if (inTake.empty()) {
            std::fprintf(stderr, "press %d: no click in the take %s\n", i + 1, qPrintable(path));
            return 1;
        }
        secondClick.push_back(double(inTake.back()) / double(take.rate));
        QTest::qWait(200);
    }
    reference.terminate();
    reference.waitForFinished();
    const std::vector<qsizetype> heard = clicks(readRaw(referencePath));
    if (heard.size() != size_t(2 * presses)) {
        std::fprintf(stderr, "the reference holds %zu clicks, not %d\n", heard.size(), 2 * presses);
        return 1;
    }
    std::vector<double> lost;
    for (int i = 0; i < presses; ++i) {
        // On the reference's timeline: the press, and the take's first sample.
        const double pressed = double(heard[2 * i]) / double(rate);
        const double first = double(heard[2 * i + 1]) / double(rate) - secondClick[i];
        lost.push_back(std::max(0.0, first - pressed) * 1000.0);
    }
    std::printf("%d presses on %s, %s takes: ms of input lost between the press and the take's "
                "first sample\n",
                presses, TestEnvironment::onPipeWire() ? "PipeWire" : "PulseAudio",
                mp3 ? "MP3" : "WAV");
    // The first press of the program's life loads what the take needs (the codecs of an MP3
    // take): on its own, and with the others.
    std::printf("first press %6.1f\n", lost.front());
    std::printf("median %6.1f   worst %6.1f   (goal: at most 50)\n", percentile(lost, 0.5),
                *std::max_element(lost.begin(), lost.end()));
    return 0;
}
