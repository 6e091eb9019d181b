// The wizard's input meter: the time from a loud sample written into the sound server's input to
// the meter painting its level, and the CPU the level computation and the whole meter take.
// Run under the server: tests/support/with-pulse build/bench/bench_meter [ROUNDS]
#include "InputLevel.h"
#include "OmvoHIDUtils.h"
#include "ScriptedDialogs.h"
#include "SoundServer.h"
#include "WzLevelController.h"
#include "WzLevelView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time of the whole process, all threads included, so the feeder thread counts
// too; callers use the difference of two readings.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes 5 ms of silence or of a loud square wave at a time into the FIFO, at a microphone's
// pace; notes when the first loud chunk went in.
class Feeder
{
public:
    // Opening a FIFO for writing blocks until a reader has it open. The thread starts even if the
    // open failed: run() then returns at once, and the destructor can join without a check.
    Feeder(const char *fifo, int rate) : mRate(rate)
    {
        mFd = ::open(fifo, O_WRONLY | O_CLOEXEC);
        mThread = std::thread([this] { run(); });
    }
    ~Feeder()
    {
        // Join before close, so that the thread never writes to a closed descriptor.
        mStop = true;
        mThread.join();
        ::close(mFd);
    }
    bool ok() const { return mFd >= 0; }
    void setLoud(bool loud)
    {
        // Cleared before mLoud is set: the other way round, the thread could note the first loud
        // chunk in between, lose the flag here and stamp a later chunk instead.
        mLoudWritten = false;
        mLoud = loud;
    }
    // When the first loud chunk was written; only valid once loudWritten().
    bool loudWritten() const { return mLoudWritten; }
    Clock::time_point loudSince() const { return mLoudSince; }

private:
    void run()
    {
        const int chunk = mRate / 200;
        std::vector<int16_t> samples(chunk);
        auto due = Clock::now();
        while (!mStop && mFd >= 0) {
            // Read once per chunk, so that the samples and the check after the write agree even if
            // setLoud() comes in between.
            const bool loud = mLoud;
            // The sign flips every 20 samples, a period of 40: about 1.1 kHz at 44100 Hz.
            for (int i = 0; i < chunk; ++i)
                samples[i] = loud ? ((i / 20) % 2 ? -16000 : 16000) : 0;
            if (::write(mFd, samples.data(), samples.size() * 2) < 0)
                return;
            if (loud && !mLoudWritten) {
                // The time is not atomic itself; storing it before the flag makes it readable for
                // whoever has seen loudWritten() return true.
                mLoudSince = Clock::now();
                mLoudWritten = true;
            }
            // An absolute deadline, so the time spent writing and late wake-ups don't add up.
            due += std::chrono::microseconds(5000);
            std::this_thread::sleep_until(due);
        }
    }

    int mRate;
    int mFd = -1;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mLoud{false};
    std::atomic<bool> mLoudWritten{false};
    Clock::time_point mLoudSince;
    std::thread mThread;
};

// Nearest rank on a sorted copy; values must not be empty. With 30 values, p = 0.9 gives 0.9 * 29
// + 0.5 = 26.6, so index 26, the 27th smallest.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5)));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const char *fifo = std::getenv("OMVO_PULSE_FIFO");
    const char *rateText = std::getenv("OMVO_PULSE_RATE");
    if (!fifo || !rateText) {
        std::fprintf(stderr, "bench_meter: run under tests/support/with-pulse\n");
        return 2;
    }

    // The level computation alone, over buffers of 20 ms at 44100 Hz.
    {
        std::vector<float> buffer(882);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = (i / 20) % 2 ? -0.3f : 0.3f;
        constexpr int kBuffers = 200000;
        float sink = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kBuffers; ++i) {
            buffer[i % buffer.size()] += 1e-7f;
            sink += InputLevel::level(buffer.data(), buffer.size(), 2.0f);
        }
        const double perBuffer = timer.nsecsElapsed() / 1e9 / kBuffers;
        std::printf("level computation: %.2f us per 20 ms buffer = %.4f %% of a core (%g)\n",
                    perBuffer * 1e6, perBuffer / 0.020 * 100, double(sink > 0));
    }

    OmvoHIDUtils::loadCatalogue();
    ScriptedDialogs dialogs;
    SoundServer server;
    QWidget window;
    QPushButton next(&window);
    auto *page = new QWidget(&window);
    WzLevelController meter(page, &window, &next, server, dialogs, {});
    window.resize(500, 300);
    window.show();

    Feeder feeder(fifo, atoi(rateText));
    if (!feeder.ok()) {
        std::fprintf(stderr, "bench_meter: cannot open %s\n", fifo);
        return 1;
    }
    meter.start();
    // The page starts once the sound server's answers are in.
    if (!QTest::qWaitFor([&] { return meter.isRunning(); }, 5000)) {
        std::fprintf(stderr, "bench_meter: the meter did not start (see the log)\n");
        return 1;
    }

    Clock::time_point shownLoud;
    bool loudShown = false;
    QObject::connect(meter.levelView(), &WzLevelView::levelShown, [&](float level) {
        if (level > 0.5f && !loudShown) {
            shownLoud = Clock::now();
            loudShown = true;
        }
    });
    std::vector<double> delays;
    for (int round = 0; round < rounds; ++round) {
        feeder.setLoud(false);
        if (!QTest::qWaitFor([&] { return meter.levelView()->level() == 0.0f; }, 2000))
            return 1;
        QTest::qWait(50 + round * 7 % 40); // start the sound at varied moments of a fragment
        loudShown = false;
        feeder.setLoud(true);
        if (!QTest::qWaitFor([&] { return loudShown && feeder.loudWritten(); }, 2000)) {
            std::fprintf(stderr, "bench_meter: the meter never showed the sound\n");
            return 1;
        }
        delays.push_back(
            std::chrono::duration<double, std::milli>(shownLoud - feeder.loudSince()).count());
    }
    std::printf("sample written to the server -> meter painted, %d rounds: median %.1f ms, "
                "90th percentile %.1f ms, max %.1f ms (goal: at most 50 ms)\n",
                rounds, percentile(delays, 0.5), percentile(delays, 0.9),
                *std::max_element(delays.begin(), delays.end()));

    // The whole meter running (stream, levels, paints), against the wall clock.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(5000);
    std::printf("meter running with a loud input: %.2f %% of a core for the whole process\n",
                (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9) * 100);
    meter.stop();
    return 0;
}
