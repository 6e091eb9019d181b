// How well the main thread answers during record-and-upload takes: the lateness of a 1 ms timer
// on it, from the press of the device's button to the take's link (its worst, and the 99th
// percentile of every tick), in four worlds:
//   usual     everything answers;
//   keyring   the password is in a locked keyring whose unlock dialog nobody answers; the
//             program starts and the takes are pressed meanwhile;
//   sound     the sound server is stopped (SIGSTOP) at the press and continued 3 s later,
//             beyond the program's 2 s limit for its answers;
//   network   kwibbel-server sits behind a loopback proxy that stalls at the release, and
//             forwards again 5 s later.
// Everything is real but the device and the microphone: the program's shell, a umockdev device,
// the private sound server's pipe source fed at a microphone's pace by a thread of this
// program, a real gnome-keyring and kwibbel-server on loopback. Each world runs in a process of
// its own, which this one stops when it outlives its limit: a main thread that never answers
// again is a figure, not a hang. Also the CPU time of the process's other threads per take
// (the worker, the capture, the encoder) and of the main thread.
// Run: tests/support/with-services --pulse --umockdev -- build/bench/bench_main_thread [TAKES]
#include "AccountSettings.h"
#include "DeviceTestbed.h"
#include "KwibbelServerProcess.h"
#include "LockedKeyring.h"
#include "Log.h"
#include "LoopbackProxy.h"
#include "MonitorShell.h"
#include "Mp3Info.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoHIDUtils.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "PasswordStore.h"
#include "ProductDevice.h"
#include "PulseTestInput.h"
#include "ScriptedDialogs.h"
#include "TakeControl.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kGoalMs = 50.0;
// How long the button is held: the take.
constexpr auto kHold = 4s;
constexpr auto kSoundStopped = 3s;
constexpr auto kNetworkStalled = 5s;
// From the release to the link, at most; a take still under way then counts as never ending.
constexpr auto kToLink = 30s;
// Between the takes, not measured.
constexpr auto kPause = 300ms;
// The start of a world (keyring, server, login, device), at most.
constexpr auto kSetUp = 60s;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Runs the event loop until done() holds or `limit` has passed; whether it held. Unlike
// QTest::qWaitFor, which sleeps 10 ms between its rounds, it never keeps the main thread from
// its timers: the figures are the program's lateness, not this wait's.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(2);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void pause(std::chrono::milliseconds time)
{
    runUntil([] { return false; }, time);
}

// The lateness of each tick of a 1 ms timer on the main thread while measuring, in ms. The
// time of the last tick is kept for the watchdog, which reads it while the main thread may be
// stuck.
class TickLog
{
public:
    TickLog()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { tick(); });
        mTimer.start(1);
    }
    void begin()
    {
        std::lock_guard lock(mMutex);
        mLast = Clock::now();
        mMeasuring = true;
    }
    void end()
    {
        tick();
        std::lock_guard lock(mMutex);
        mMeasuring = false;
    }
    // The samples so far, with the gap under way when measuring.
    std::vector<double> samples() const
    {
        std::lock_guard lock(mMutex);
        std::vector<double> all = mSamples;
        if (mMeasuring)
            all.push_back(ms(Clock::now() - mLast) - 1.0);
        return all;
    }
    Clock::duration sinceTick() const
    {
        std::lock_guard lock(mMutex);
        return Clock::now() - mLast;
    }

private:
    void tick()
    {
        std::lock_guard lock(mMutex);
        const Clock::time_point now = Clock::now();
        if (mMeasuring)
            mSamples.push_back(std::max(0.0, ms(now - mLast) - 1.0));
        mLast = now;
    }

    QTimer mTimer;
    mutable std::mutex mMutex;
    Clock::time_point mLast = Clock::now();
    bool mMeasuring = false;
    std::vector<double> mSamples;
};

// A microphone: a quiet sine written into the pipe source at its real pace, 10 ms at a time,
// from a thread of its own. What the server does not take (it may be stopped) is dropped, as a
// device's buffer overruns, so the thread never waits for the server.
class Microphone
{
public:
    explicit Microphone(uint32_t rate) : mRate(rate)
    {
        mFd = ::open(qgetenv("OMVO_PULSE_FIFO").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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
    Microphone(const Microphone &) = delete;
    Microphone &operator=(const Microphone &) = delete;
    bool open() const { return mFd >= 0; }

private:
    void run()
    {
        const uint32_t chunk = mRate / 100;
        std::vector<int16_t> samples(chunk);
        uint64_t frame = 0;
        auto next = Clock::now();
        while (!mStop) {
            for (int16_t &s : samples)
                s = int16_t(8000 * std::sin(2.0 * M_PI * 440.0 * double(frame++) / mRate));
            if (::write(mFd, samples.data(), samples.size() * sizeof(int16_t)) < 0 &&
                errno != EAGAIN)
                return;
            next += std::chrono::microseconds(1000000LL * chunk / mRate);
            std::this_thread::sleep_until(next);
        }
    }

    uint32_t mRate;
    int mFd = -1;
    std::thread mThread;
    std::atomic<bool> mStop{false};
};

// Runs an action `after` from now on a thread of its own, so that a stuck main thread does not
// delay it; cancelled (not run) when it goes first.
class Later
{
public:
    Later(Clock::duration after, std::function<void()> action)
        : mThread([this, after, action = std::move(action)] {
              std::unique_lock lock(mMutex);
              if (!mChanged.wait_for(lock, after, [this] { return mCancelled; }))
                  action();
          })
    {
    }
    ~Later()
    {
        {
            std::lock_guard lock(mMutex);
            mCancelled = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    Later(const Later &) = delete;
    Later &operator=(const Later &) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mCancelled = false;
    std::thread mThread;
};

enum class World
{
    Usual,
    Keyring,
    Sound,
    Network
};

struct WorldInfo
{
    World world;
    const char *name;
    const char *title;
};

constexpr WorldInfo kWorlds[] = {
    {World::Usual, "usual", "1 as usual"},
    {World::Keyring, "keyring", "2 keyring never answers"},
    {World::Sound, "sound", "3 sound server stopped 3 s"},
    {World::Network, "network", "4 network stalled 5 s"},
};

const WorldInfo *worldNamed(const QString &name)
{
    for (const WorldInfo &w : kWorlds)
        if (name == QLatin1String(w.name))
            return &w;
    return nullptr;
}

// What became of one take.
enum class Outcome
{
    Link,       // delivered with its link
    Kept,       // listed without a link
    NoTake,     // nothing recorded
    NeverEnded, // still under way at the limit
};

// The world's figures, as one line.
struct Figures
{
    const WorldInfo *world = nullptr;
    int takes = 0;
    std::map<Outcome, int> outcomes;
    std::vector<double> toLinkS;
    // The playing time of each take's file, in whole seconds.
    std::vector<double> soundS;
    double otherCpu = 0;
    double mainCpu = 0;
    QString firstAlert;

    void print(const std::vector<double> &lateness, const QString &stuck) const
    {
        const double worst =
            lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end());
        const int measured = std::max(1, takes);
        std::printf("%-28s worst %9.1f ms  p99 %7.1f ms  (goal: at most %.0f ms)\n", world->title,
                    worst, percentile(lateness, 0.99), kGoalMs);
        QString what =
            QStringLiteral("%1 takes ended: %2 with a link").arg(takes).arg(at(Outcome::Link));
        if (!toLinkS.empty())
            what += QStringLiteral(" (press to link: median %1 s)")
                        .arg(percentile(toLinkS, 0.5), 0, 'f', 2);
        if (!soundS.empty())
            what += QStringLiteral("; sound in the file: median %1 s of %2 s held")
                        .arg(percentile(soundS, 0.5), 0, 'f', 0)
                        .arg(std::chrono::seconds(kHold).count());
        if (at(Outcome::Kept))
            what += QStringLiteral(", %1 kept without a link").arg(at(Outcome::Kept));
        if (at(Outcome::NoTake))
            what += QStringLiteral(", %1 recorded nothing").arg(at(Outcome::NoTake));
        if (at(Outcome::NeverEnded))
            what += QStringLiteral(", %1 not ended %2 s after the release (the limit)")
                        .arg(at(Outcome::NeverEnded))
                        .arg(std::chrono::seconds(kToLink).count());
        std::printf("%-28s %s\n", "", qPrintable(what));
        if (!firstAlert.isEmpty())
            std::printf("%-28s first alert: %s\n", "", qPrintable(firstAlert.simplified()));
        if (!stuck.isEmpty())
            std::printf("%-28s %s\n", "", qPrintable(stuck));
        std::printf("%-28s CPU per take: other threads %.0f ms, main thread %.0f ms (with this "
                    "benchmark's timers)\n",
                    "", 1000.0 * otherCpu / measured, 1000.0 * mainCpu / measured);
        std::fflush(stdout);
    }
    int at(Outcome o) const
    {
        const auto found = outcomes.find(o);
        return found == outcomes.end() ? 0 : found->second;
    }
};

// Gives up on the world when the main thread has not come back by the deadline: prints what
// was measured, the gap under way counted, and ends the process.
class Watchdog
{
public:
    Watchdog(const TickLog &ticks, const Figures &figures, std::mutex &figuresMutex)
        : mThread([&, this] {
              std::unique_lock lock(mMutex);
              while (!mStop) {
                  mChanged.wait_for(lock, 100ms);
                  if (mDeadline && Clock::now() > *mDeadline) {
                      const double sinceTickS = ms(ticks.sinceTick()) / 1000.0;
                      const QString state =
                          sinceTickS < 0.5
                              ? QStringLiteral("the main thread still answered")
                              : QStringLiteral("the main thread had not answered for %1 s")
                                    .arg(sinceTickS, 0, 'f', 1);
                      std::lock_guard hold(figuresMutex);
                      figures.print(ticks.samples(),
                                    QStringLiteral("take %1 had not ended %2 s after its press "
                                                   "(the limit): %3")
                                        .arg(figures.takes + 1)
                                        .arg(ms(*mDeadline - mSince) / 1000.0, 0, 'f', 0)
                                        .arg(state));
                      std::_Exit(3);
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    void arm(Clock::duration within)
    {
        std::lock_guard lock(mMutex);
        mSince = Clock::now();
        mDeadline = mSince + within;
    }
    void disarm()
    {
        std::lock_guard lock(mMutex);
        mDeadline.reset();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::optional<Clock::time_point> mDeadline;
    Clock::time_point mSince;
    bool mStop = false;
    std::thread mThread;
};

int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

bool signalSoundServer(int signal)
{
    const int pid = qEnvironmentVariableIntValue("OMVO_PULSE_PID");
    return pid > 0 && ::kill(pid, signal) == 0;
}

int runWorld(const WorldInfo &info, int takes)
{
    const World world = info.world;
    LockedKeyring keyring;
    if (!keyring.started())
        return fail("the keyring did not start (gnome-keyring-daemon, a session bus?)");
    KwibbelServerProcess kwibbel;
    kwibbel.addUser(QStringLiteral("bench"), QStringLiteral("pw"));
    kwibbel.start();
    std::optional<LoopbackProxy> proxy;
    if (world == World::Network)
        proxy.emplace(kwibbel.port());
    const QString host = proxy ? proxy->host() : kwibbel.host();

    const QString folder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
    OmvoPrefs::setInt(0, OmvoPrefs::kLaunchAtUserLogin);
    OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    OmvoPrefs::setInt(OmvoAudioController::kModeUpload, OmvoPrefs::kButtonAMode);
    storeAccount(host, QStringLiteral("bench"), QStringLiteral("pw"));
    PasswordStore &passwords = PasswordStore::shared();
    if (!runUntil([&] { return !passwords.isBusy(); }, kSetUp) ||
        passwords.state() != PasswordStore::State::InKeyring)
        return fail("the keyring did not take the password");
    if (world == World::Keyring) {
        if (!keyring.lock())
            return fail("the keyring was not locked");
        passwords.reload();
    }

    Microphone microphone(PulseTestInput::rate());
    if (!microphone.open())
        return fail("no pipe source to feed (run under with-pulse)");
    ScriptedDialogs dialogs;
    MonitorShell shell(dialogs);
    OmvoLoginController &login = shell.loginController();
    if (world == World::Keyring) {
        if (!keyring.waitForPrompt(int(std::chrono::milliseconds(kSetUp).count())))
            return fail("the keyring showed no unlock dialog");
    } else if (!runUntil([&] { return login.isLoggedIn(); }, kSetUp)) {
        return fail("no login to kwibbel-server");
    }
    DeviceTestbed bed;
    const std::optional<TestDevice> plugged = plugProductAndStartService(bed);
    if (!plugged)
        return fail("the device service did not start (run under with-umockdev)");
    const TestDevice device = *plugged;
    const auto stopDevices = qScopeGuard([] { OmvoHIDUtils::shutDownHIDUtils(); });
    OmvoGeneralController &general = shell.generalController();
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    pause(500ms);

    TickLog ticks;
    Figures figures;
    figures.world = &info;
    std::mutex figuresMutex;
    Watchdog watchdog(ticks, figures, figuresMutex);
    const auto alerts = [&] { return dialogs.calls.size(); };

    for (int i = 0; i < takes; ++i) {
        const qsizetype before = recordings.size();
        const qsizetype alertsBefore = alerts();
        // Beyond every limit of the take's own waits: only a main thread that does not come
        // back reaches it.
        watchdog.arm(kHold + kToLink + 15s);
        const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const Clock::time_point pressed = Clock::now();
        ticks.begin();

        std::optional<Later> soundBack;
        if (world == World::Sound) {
            if (!signalSoundServer(SIGSTOP))
                return fail("cannot stop the sound server (OMVO_PULSE_PID)");
            soundBack.emplace(kSoundStopped, [] { signalSoundServer(SIGCONT); });
        }
        bed.press(device, {{kKeyUp, 1}});
        pause(kHold);
        std::optional<Later> networkBack;
        if (proxy) {
            proxy->setMode(LoopbackProxy::Mode::Stall);
            networkBack.emplace(kNetworkStalled,
                                [&] { proxy->setMode(LoopbackProxy::Mode::Pass); });
        }
        bed.press(device, {{kKeyUp, 0}});

        Outcome outcome = Outcome::NeverEnded;
        QString takeFile;
        QElapsedTimer sinceRelease;
        sinceRelease.start();
        const bool ended = runUntil(
            [&] {
                return general.recordingState() == OmvoGeneralController::Idle &&
                       !general.takeControl().isWaitingForLogin();
            },
            kToLink);
        if (ended && recordings.size() > before) {
            const auto newest = [&] { return recordings.recordingAtIndex(recordings.size() - 1); };
            const auto left =
                std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(kToLink) -
                                  std::chrono::milliseconds(sinceRelease.elapsed()));
            const bool answered =
                runUntil([&] { return newest()->flink() || alerts() > alertsBefore; }, left);
            outcome = answered && newest()->flink() ? Outcome::Link : Outcome::Kept;
            takeFile = newest()->fpath();
        } else if (ended) {
            outcome = Outcome::NoTake;
        }
        ticks.end();
        watchdog.disarm();
        {
            std::lock_guard lock(figuresMutex);
            ++figures.takes;
            ++figures.outcomes[outcome];
            if (outcome == Outcome::Link)
                figures.toLinkS.push_back(ms(Clock::now() - pressed) / 1000.0);
            if (!takeFile.isEmpty())
                figures.soundS.push_back(
                    GetMp3FileDuration(QFile::encodeName(takeFile).constData()));
            const double mainUsed = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu;
            figures.mainCpu += mainUsed;
            figures.otherCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu - mainUsed;
            if (figures.firstAlert.isEmpty() && alerts() > alertsBefore)
                figures.firstAlert = dialogs.calls.at(alertsBefore).title + QStringLiteral(": ") +
                                     dialogs.calls.at(alertsBefore).message;
        }
        soundBack.reset();
        networkBack.reset();
        if (world == World::Sound)
            signalSoundServer(SIGCONT);
        if (proxy)
            proxy->setMode(LoopbackProxy::Mode::Pass);
        if (outcome == Outcome::NeverEnded)
            break; // the next press would find the take still running
        pause(kPause);
    }
    std::lock_guard lock(figuresMutex);
    figures.print(ticks.samples(), QString());
    return 0;
}

// Runs each world in a process of its own and stops it at its limit.
int runWorlds(const QString &self, int takes)
{
    std::printf("%d record-and-upload takes of %lld s per world; lateness of a 1 ms timer on the "
                "main thread from each press to its link (or the end of the take)\n",
                takes, static_cast<long long>(std::chrono::seconds(kHold).count()));
    std::fflush(stdout);
    const auto perTake = kHold + kToLink + kPause + 20s;
    const auto worldLimit = std::chrono::duration_cast<std::chrono::seconds>(kSetUp + 20s) +
                            takes * std::chrono::duration_cast<std::chrono::seconds>(perTake);
    int status = 0;
    for (const WorldInfo &w : kWorlds) {
        QProcess child;
        // Its figures go straight to this program's output; its log is kept for a failure.
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(self,
                    {QStringLiteral("--world"), QLatin1String(w.name), QString::number(takes)});
        const bool finished =
            child.waitForStarted() &&
            child.waitForFinished(int(std::chrono::milliseconds(worldLimit).count()));
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
            std::printf("%-28s did not finish within the limit of %lld s\n", w.title,
                        static_cast<long long>(worldLimit.count()));
        }
        // A world cut off while the sound server was stopped leaves it so.
        signalSoundServer(SIGCONT);
        const QByteArray errors = child.readAllStandardError();
        if (!finished || child.exitCode() != 0) {
            status = 1;
            if (child.exitCode() != 3) // 3: it printed its figures and gave up
                std::printf("%-28s failed; its last words:\n%s\n", w.title,
                            errors.right(2000).constData());
        }
        std::fflush(stdout);
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 3 && std::strcmp(argv[1], "--world") == 0) {
        TestEnvironment::isolate();
        // No window needs a screen here: offscreen unless a platform was chosen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        // The program's log goes to standard error, which the first process shows on a failure.
        Log::setVerbose(true);
        const WorldInfo *world = worldNamed(QString::fromLatin1(argv[2]));
        if (!world)
            return fail("no such world");
        return runWorld(*world, std::max(1, std::atoi(argv[3])));
    }
    QCoreApplication app(argc, argv);
    const int takes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    return runWorlds(QCoreApplication::applicationFilePath(), takes);
}
