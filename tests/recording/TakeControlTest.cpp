// The take state machine without a window: device notifications posted on the notification
// centre and on-screen presses as the page passes them drive it, over the real audio controller
// capturing from the private sound server. The takes hold no sound (what a take holds is
// TakeTest's matter) but are captured, encoded and listed. What the page would show is
// mirrored from the signals and compared with the state after every step.
#include "TakeControl.h"
#include "AiffCaptureFile.h"
#include "AudioCapture.h"
#include "AudioEncoding.h"
#include "Log.h"
#include "OmvoAudioController.h"
#include "OmvoHIDUtils.h"
#include "OmvoNotification.h"
#include "OmvoNotificationCenter.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "PulseTestInput.h"
#include "RecordingNames.h"
#include "ScriptedDialogs.h"
#include "TakeCapture.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <gmock/gmock.h>

#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Texts in the failure messages as text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using testing::ElementsAre;
using testing::IsEmpty;
using Side = TakeControl::Side;
using State = TakeControl::State;

namespace {

constexpr int kUsageA = kOmvoUsageButtonA;
constexpr int kUsageB = kOmvoUsageButtonB;

const QString kMp3Only = QStringLiteral(
    "Rec and upload function is available for the normal quality Mp3 recordings only.");
const QString kNotLoggedIn = QStringLiteral("You are not logged in to the upload server.");

QString deviceLabel()
{
    return QString::fromLatin1(Variant::kDeviceLabel);
}
QString notFoundMessage()
{
    return deviceLabel() + QStringLiteral(" was not found.\nPlug in the device for recording.");
}
QString unpluggedMessage()
{
    return deviceLabel() + QStringLiteral(" has been unplugged.\nCurrent recording was cancelled.");
}

// Sets the sound server's default input; the device's own source is "mic".
bool setDefaultSource(const char *name)
{
    return PulseTestInput::setDefaultSource(QString::fromLatin1(name));
}

// Another microphone than the product's, "desk": a source of its own that carries what the
// speaker plays, as both PulseAudio and PipeWire build it. Returns its module, empty on failure.
QString addDeskMicrophone()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                 QStringLiteral("source_name=desk"), QStringLiteral("master=spk.monitor")});
    if (!pactl.waitForFinished() || pactl.exitCode() != 0)
        return {};
    return QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
}

void removeModule(const QString &module)
{
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
}

enum class Event
{
    Press,        // the device's button of the usage
    Release,      // the device's button of the usage
    ScreenPush,   // the on-screen button of the usage's side is pushed
    ScreenRelease // the on-screen button of the usage's side is released
};

class TakeControlFixture : public testing::Test
{
protected:
    // What the page shows of a side, as its signals told it.
    struct Shown
    {
        bool pushed = false;
        bool lit = false;
        bool enabled = true;
        bool operator==(const Shown &) const = default;
    };

    void SetUp() override
    {
        // Workers log too: the list is shared between threads.
        Log::setSink([this](Log::Level, const QString &line) {
            std::lock_guard lock(mLoggedMutex);
            mLogged << line;
        });
        OmvoPrefs::prefs().clear();
        static int run = 0;
        folder = TestEnvironment::makeFolder(QStringLiteral("control%1").arg(++run));
        OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
        OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
        OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
        OmvoPrefs::setInt(0, OmvoPrefs::kButtonBMode);
        OmvoPrefs::setInt(0, OmvoPrefs::kClickButtonAMode);
        OmvoPrefs::setInt(0, OmvoPrefs::kClickButtonBMode);
        OmvoPrefs::setInt(0, OmvoPrefs::kAudioEncoding);
        OmvoRecordingsManager::sharedInstance().clear();
        // The on-screen buttons ask whether the default input is a device of the catalogue.
        ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    }
    void TearDown() override
    {
        // A case that failed with its take running must not leave the capture to the next.
        if (control && control->state() != State::Idle)
            audio->stopRecording(OmvoAudioController::kModeAbort);
        control.reset();
        audio.reset();
        OmvoHIDUtils::discardCatalogue();
        Log::setSink(nullptr);
    }

    // The state machine over the real audio controller, built from the settings as they are.
    void build()
    {
        control.reset();
        OmvoAudioController::Neighbours neighbours;
        neighbours.recordingStarted = [this] {
            ++captureStarts;
            captureLocked = true;
        };
        neighbours.recordingStopped = [this] { captureLocked = false; };
        neighbours.createOutputPath = [this](const Take &take) {
            return QStringLiteral("%1/take%2.%3")
                .arg(take.folder)
                .arg(++outputs)
                .arg(take.encoding.extension());
        };
        neighbours.refreshRecordingsList = [] {};
        neighbours.attachFile = [](const QString &) { return 0; };
        neighbours.loginPending = [this] { return loginPending; };
        neighbours.uploadAccount = [this] { return account; };
        audio = std::make_unique<OmvoAudioController>(std::move(neighbours), dialogs);
        // The controller connects in the background; the events below need the server's state.
        wait_for_sound_server();
        control = std::make_unique<TakeControl>(*audio, dialogs);

        TakeControl *c = control.get();
        QObject::connect(c, &TakeControl::sideChanged, [this, c](Side side) {
            shown(side) = {c->isPushed(side), c->isLit(side), c->isEnabled(side)};
        });
        QObject::connect(c, &TakeControl::recordingStarted, [this, c] {
            ++startedSignals;
            shownLocked = c->controlsLocked();
        });
        QObject::connect(c, &TakeControl::recordingStopped, [this, c] {
            ++stoppedSignals;
            shownLocked = c->controlsLocked();
        });
    }

    Shown &shown(Side side) { return side == Side::A ? shownA : shownB; }
    static Side sideOf(int usage) { return usage == kUsageA ? Side::A : Side::B; }

    static void post(const char *name, int usage)
    {
        OmvoNotificationCenter::defaultCenter().postNotificationName(
            QString::fromLatin1(name), OmvoNotification(deviceLabel(), usage));
    }
    // Posting is synchronous: the event is handled when this returns.
    void send(Event event, int usage)
    {
        switch (event) {
        case Event::Press:
            post(OmvoButtonPressedNotification, usage);
            break;
        case Event::Release:
            post(OmvoButtonReleasedNotification, usage);
            break;
        case Event::ScreenPush:
            control->onScreenAction(sideOf(usage), true);
            break;
        case Event::ScreenRelease:
            control->onScreenAction(sideOf(usage), false);
            break;
        }
    }

    // The state, and what goes with it: the running side pushed and lit, the other side
    // disabled, the controls and the Advanced page locked; the page shows the same.
    void expectState(State state)
    {
        EXPECT_EQ(control->state(), state);
        for (const Side side : {Side::A, Side::B}) {
            const bool running = state == (side == Side::A ? State::RecordingA : State::RecordingB);
            SCOPED_TRACE(side == Side::A ? "side A" : "side B");
            EXPECT_EQ(control->isPushed(side), running);
            EXPECT_EQ(control->isLit(side), running);
            EXPECT_EQ(control->isEnabled(side), state == State::Idle || running);
            EXPECT_EQ(shown(side), (Shown{control->isPushed(side), control->isLit(side),
                                          control->isEnabled(side)}));
        }
        EXPECT_EQ(control->controlsLocked(), state != State::Idle);
        EXPECT_EQ(shownLocked, state != State::Idle);
        EXPECT_EQ(captureLocked, state != State::Idle);
    }

    QStringList alerts() const
    {
        QStringList result;
        for (const ScriptedDialogs::Call &call : dialogs.calls) {
            EXPECT_EQ(call.kind, "alert");
            EXPECT_EQ(call.title, "Error");
            result << call.message;
        }
        return result;
    }
    static QStringList listedPaths() { return OmvoRecordingsManager::sharedInstance().paths(); }
    QString temporaryFile() const { return folder + QStringLiteral("/_temporary.aiff"); }

    ScriptedDialogs dialogs;
    QString folder;
    QStringList loggedLines() const
    {
        std::lock_guard lock(mLoggedMutex);
        return mLogged;
    }
    mutable std::mutex mLoggedMutex;
    QStringList mLogged;
    std::unique_ptr<OmvoAudioController> audio;
    std::unique_ptr<TakeControl> control;
    Shown shownA;
    Shown shownB;
    bool shownLocked = false;
    bool captureLocked = false;
    int captureStarts = 0;
    int startedSignals = 0;
    int stoppedSignals = 0;
    int outputs = 0;
    // The login as the audio controller sees it.
    bool loginPending = false;
    std::optional<RecAndUploadWorker::Account> account;
};

// The rules of starting and stopping, one event at a time.
struct Step
{
    Event event;
    int usage;
    State after;
};

struct RulesCase
{
    const char *name;
    bool clickA;
    bool clickB;
    std::vector<Step> steps;
    int takes;
};

void PrintTo(const RulesCase &c, std::ostream *os)
{
    *os << c.name;
}

class TakeRulesTest : public TakeControlFixture, public testing::WithParamInterface<RulesCase>
{
};

TEST_P(TakeRulesTest, eventsStartAndStopTakes)
{
    const RulesCase &c = GetParam();
    OmvoPrefs::setInt(c.clickA ? 1 : 0, OmvoPrefs::kClickButtonAMode);
    // Only the low byte of the stored press style counts.
    OmvoPrefs::setInt(c.clickB ? 0x101 : 0x100, OmvoPrefs::kClickButtonBMode);
    build();
    EXPECT_EQ(control->clickMode(Side::A), c.clickA);
    EXPECT_EQ(control->clickMode(Side::B), c.clickB);
    expectState(State::Idle);

    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        const Step &step = c.steps[i];
        send(step.event, step.usage);
        expectState(step.after);
    }
    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_EQ(listedPaths().size(), c.takes);
    EXPECT_EQ(captureStarts, c.takes);
    EXPECT_EQ(startedSignals, c.takes);
    EXPECT_EQ(stoppedSignals, c.takes);
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
}

constexpr State kIdle = State::Idle;
constexpr State kA = State::RecordingA;
constexpr State kB = State::RecordingB;

INSTANTIATE_TEST_SUITE_P(
    Rules, TakeRulesTest,
    testing::Values(
        RulesCase{"PushStyleA",
                  false,
                  false,
                  {{Event::Press, kUsageA, kA}, {Event::Release, kUsageA, kIdle}},
                  1},
        RulesCase{"PushStyleB",
                  false,
                  false,
                  {{Event::Press, kUsageB, kB}, {Event::Release, kUsageB, kIdle}},
                  1},
        // Every usage but A's is B.
        RulesCase{
            "OtherUsageIsB", false, false, {{Event::Press, 7, kB}, {Event::Release, 7, kIdle}}, 1},
        RulesCase{"ClickStyleTogglesOnRelease",
                  true,
                  false,
                  {{Event::Press, kUsageA, kIdle},
                   {Event::Release, kUsageA, kA},
                   {Event::Press, kUsageA, kA},
                   {Event::Release, kUsageA, kIdle}},
                  1},
        // B during an A take is ignored, and not done after it either.
        RulesCase{"OtherSideIgnoredAndNotQueued",
                  false,
                  false,
                  {{Event::Press, kUsageA, kA},
                   {Event::Press, kUsageB, kA},
                   {Event::Release, kUsageB, kA},
                   {Event::Release, kUsageA, kIdle}},
                  1},
        RulesCase{"OtherSideInClickStyleIgnored",
                  false,
                  true,
                  {{Event::Press, kUsageB, kIdle},
                   {Event::Release, kUsageB, kB},
                   {Event::Press, kUsageA, kB},
                   {Event::Release, kUsageA, kB},
                   {Event::Press, kUsageB, kB},
                   {Event::Release, kUsageB, kIdle}},
                  1},
        // A second start of the running side starts no second capture.
        RulesCase{"SameSideStartDuringItsTakeIgnored",
                  false,
                  false,
                  {{Event::Press, kUsageA, kA},
                   {Event::ScreenPush, kUsageA, kA},
                   {Event::Press, kUsageA, kA},
                   {Event::Release, kUsageA, kIdle}},
                  1},
        RulesCase{"OnScreenStartAndStop",
                  false,
                  false,
                  {{Event::ScreenPush, kUsageB, kB}, {Event::ScreenRelease, kUsageB, kIdle}},
                  1},
        RulesCase{"StopsWhileIdleDoNothing",
                  false,
                  true,
                  {{Event::Release, kUsageA, kIdle}, {Event::ScreenRelease, kUsageB, kIdle}},
                  0},
        // The device's button and the on-screen button of a side stop each other's takes.
        RulesCase{"DeviceStartOnScreenStop",
                  false,
                  false,
                  {{Event::Press, kUsageA, kA},
                   {Event::ScreenRelease, kUsageA, kIdle},
                   {Event::Release, kUsageA, kIdle}},
                  1},
        RulesCase{"OnScreenStartClickStyleDeviceStop",
                  true,
                  false,
                  {{Event::ScreenPush, kUsageA, kA}, {Event::Release, kUsageA, kIdle}},
                  1}),
    [](const testing::TestParamInfo<RulesCase> &instance) { return instance.param.name; });

using TakeControlTest = TakeControlFixture;

// A mode outside 0..3 (the -1 of an empty selection included) makes the side take no device
// events, in either press style, and an on-screen release finds no take to stop.
TEST_F(TakeControlTest, modesOutsideTheRangeTakeNoEvents)
{
    for (const int mode : {4, 7, -1, INT_MIN}) {
        for (const bool click : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " click " << click);
            OmvoPrefs::setInt(mode, OmvoPrefs::kButtonAMode);
            OmvoPrefs::setInt(mode, OmvoPrefs::kButtonBMode);
            OmvoPrefs::setInt(click, OmvoPrefs::kClickButtonAMode);
            OmvoPrefs::setInt(click, OmvoPrefs::kClickButtonBMode);
            build();
            EXPECT_FALSE(TakeControl::isUsableMode(TakeControl::mode(Side::A)));
            for (const int usage : {kUsageA, kUsageB}) {
                for (const Event event : {Event::Press, Event::Release, Event::Press,
                                          Event::Release, Event::ScreenRelease}) {
                    send(event, usage);
                    expectState(State::Idle);
                }
            }
        }
    }
    EXPECT_EQ(captureStarts, 0);
    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
}

// A capture that cannot start is said with its code; the side is released and idle, and the
// next press starts again.
TEST_F(TakeControlTest, startFailureLeavesTheSideIdle)
{
    build();
    ASSERT_TRUE(QDir(folder).removeRecursively());

    send(Event::Press, kUsageA);
    expectState(State::Idle);
    send(Event::Release, kUsageA);
    send(Event::ScreenPush, kUsageB);
    expectState(State::Idle);
    const QStringList messages = alerts();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_THAT(messages[0].toStdString(),
                testing::MatchesRegex("Failed to start recording, error -?[1-9][0-9]*"));
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(captureStarts, 2);
    EXPECT_EQ(startedSignals, 0);

    ASSERT_TRUE(QDir().mkpath(folder));
    send(Event::Press, kUsageA);
    expectState(State::RecordingA);
    send(Event::Release, kUsageA);
    expectState(State::Idle);
    EXPECT_EQ(listedPaths().size(), 1);
}

// A device going away during a take discards the take of either side and says so; while idle
// it is only logged.
TEST_F(TakeControlTest, unplugAbortsTheTakeWithTheAlert)
{
    build();
    for (const int usage : {kUsageA, kUsageB}) {
        const char *letter = usage == kUsageA ? "A" : "B";
        SCOPED_TRACE(letter);
        dialogs.calls.clear();
        send(Event::Press, usage);
        expectState(usage == kUsageA ? State::RecordingA : State::RecordingB);
        post(OmvoDeviceRemovedNotification, 0);
        expectState(State::Idle);
        EXPECT_THAT(alerts(), ElementsAre(unpluggedMessage()));
        EXPECT_THAT(
            loggedLines(),
            testing::Contains(QStringLiteral("Because of device unplug, aborting recording %1")
                                  .arg(QLatin1String(letter))));
        // The capture file stays until the next take replaces it.
        EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
        // The release that follows finds no take.
        send(Event::Release, usage);
        expectState(State::Idle);
    }
    EXPECT_THAT(listedPaths(), IsEmpty());
    EXPECT_EQ(stoppedSignals, 2);

    dialogs.calls.clear();
    const qsizetype before = loggedLines().size();
    post(OmvoDeviceAddedNotification, 0);
    post(OmvoDeviceRemovedNotification, 0);
    expectState(State::Idle);
    EXPECT_THAT(alerts(), IsEmpty());
    const QString label = deviceLabel();
    EXPECT_THAT(loggedLines().mid(before),
                ElementsAre(QStringLiteral("Device \"%1\" plugged to system").arg(label),
                            QStringLiteral("Device \"%1\" unplugged from system").arg(label)));
}

struct UploadCase
{
    int encoding;
    QString message;
};

class RecAndUploadTest : public TakeControlFixture, public testing::WithParamInterface<UploadCase>
{
};

// Record and upload is refused before any capture, from the device and on screen: MP3 of
// normal quality only, and then no account is logged in.
TEST_P(RecAndUploadTest, refusedWithTheReason)
{
    const UploadCase &c = GetParam();
    OmvoPrefs::setInt(3, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(3, OmvoPrefs::kButtonBMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kClickButtonBMode);
    OmvoPrefs::setInt(c.encoding, OmvoPrefs::kAudioEncoding);
    build();

    send(Event::Press, kUsageA);
    expectState(State::Idle);
    send(Event::Release, kUsageA);
    send(Event::Release, kUsageB);
    expectState(State::Idle);
    send(Event::ScreenPush, kUsageA);
    expectState(State::Idle);
    EXPECT_FALSE(control->canRecAndUploadMode());

    EXPECT_THAT(alerts(), ElementsAre(c.message, c.message, c.message, c.message));
    EXPECT_EQ(captureStarts, 0);
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
}

INSTANTIATE_TEST_SUITE_P(Encodings, RecAndUploadTest,
                         testing::Values(UploadCase{0, kMp3Only}, UploadCase{2, kMp3Only},
                                         UploadCase{3, kMp3Only}, UploadCase{7, kMp3Only},
                                         UploadCase{1, kNotLoggedIn}));

enum class WhileWaiting
{
    Nothing,
    Release, // the button, before the login ends
    Unplug,  // the device
};

struct LoginWaitCase
{
    const char *name;
    WhileWaiting meanwhile;
    bool loggedIn; // when the login ends
    State after;
    QStringList alerts;
};

class LoginWaitTest : public TakeControlFixture, public testing::WithParamInterface<LoginWaitCase>
{
};

// A record-and-upload press while the start-up login runs is neither refused nor started: it
// waits for the login, and is let go with the button or the device.
TEST_P(LoginWaitTest, pressWaitsForTheLogin)
{
    const LoginWaitCase &c = GetParam();
    OmvoPrefs::setInt(3, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    loginPending = true;
    build();
    std::vector<bool> waiting;
    QObject::connect(control.get(), &TakeControl::waitingForLoginChanged,
                     [&](bool value) { waiting.push_back(value); });

    send(Event::Press, kUsageA);
    EXPECT_TRUE(control->isWaitingForLogin());
    EXPECT_EQ(control->state(), State::Idle);
    EXPECT_EQ(captureStarts, 0);
    if (c.meanwhile == WhileWaiting::Release)
        send(Event::Release, kUsageA);
    if (c.meanwhile == WhileWaiting::Unplug)
        post(OmvoDeviceRemovedNotification, 0);

    loginPending = false;
    if (c.loggedIn)
        account = RecAndUploadWorker::Account{QStringLiteral("127.0.0.1:1"), QStringLiteral("1"),
                                              QStringLiteral("alice"), QStringLiteral("pw")};
    control->loginFinished();

    EXPECT_FALSE(control->isWaitingForLogin());
    EXPECT_EQ(waiting, (std::vector<bool>{true, false}));
    EXPECT_EQ(control->state(), c.after);
    EXPECT_EQ(alerts(), c.alerts);
    if (c.after != State::Idle)
        post(OmvoDeviceRemovedNotification, 0);
    else
        EXPECT_FALSE(control->isPushed(Side::A));
}

INSTANTIATE_TEST_SUITE_P(
    Logins, LoginWaitTest,
    testing::Values(
        LoginWaitCase{"logged_in_starts", WhileWaiting::Nothing, true, State::RecordingA, {}},
        LoginWaitCase{
            "logged_out_refuses", WhileWaiting::Nothing, false, State::Idle, {kNotLoggedIn}},
        LoginWaitCase{"released_meanwhile", WhileWaiting::Release, true, State::Idle, {}},
        LoginWaitCase{"unplugged_meanwhile", WhileWaiting::Unplug, true, State::Idle, {}}),
    [](const testing::TestParamInfo<LoginWaitCase> &instance) { return instance.param.name; });

// Settings changed during a take, as the window or omvoctl changes them, reach the next take
// only: the running one ends in the mode, encoding and folder of its press.
TEST_F(TakeControlTest, settingsChangedDuringATakeApplyFromTheNextTake)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    build();
    send(Event::Press, kUsageA);
    expectState(State::RecordingA);

    const QString other = TestEnvironment::makeFolder(QStringLiteral("otherFolder"));
    OmvoPrefs::setString(other, OmvoPrefs::kRecordedFilesLocation);
    OmvoPrefs::setInt(0, OmvoPrefs::kAudioEncoding);
    OmvoPrefs::setInt(2, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kClickButtonAMode);
    send(Event::Release, kUsageA);
    expectState(State::Idle);
    EXPECT_TRUE(dialogs.calls.isEmpty()) << "a Save take asks nothing";
    ASSERT_EQ(listedPaths().size(), 1);
    EXPECT_EQ(QFileInfo(listedPaths()[0]).path(), folder);
    EXPECT_EQ(QFileInfo(listedPaths()[0]).suffix(), "mp3");
    EXPECT_TRUE(QFileInfo::exists(listedPaths()[0]));
    EXPECT_FALSE(QFileInfo::exists(temporaryFile())) << "the take's own capture file is gone";

    // The next take is a Save-as take in the new folder: the chooser opens there (and is
    // cancelled).
    build();
    send(Event::Release, kUsageA);
    expectState(State::RecordingA);
    send(Event::Release, kUsageA);
    expectState(State::Idle);
    ASSERT_EQ(dialogs.calls.size(), 1);
    EXPECT_EQ(dialogs.calls[0].kind, "save");
    EXPECT_EQ(dialogs.calls[0].chooser.folder, other);
    EXPECT_EQ(dialogs.calls[0].chooser.nameFilter, "WAV (*.wav)");
    EXPECT_EQ(listedPaths().size(), 1);
}

// A capture of the test's own, without any sound server: a second of silence in the capture
// file, written at the start.
class SilentCapture : public TakeCapture
{
public:
    int start(const QString &path, double gain,
              std::vector<std::shared_ptr<CaptureListener>> listeners) override
    {
        mFile = std::make_unique<AiffCaptureFile>(gain, std::move(listeners));
        std::vector<float> second(44100, 0.0f);
        if (int error = mFile->create(QFile::encodeName(path), 44100, second.size()))
            return error;
        return mFile->write(second.data(), second.size());
    }
    int stop() override
    {
        const int error = mFile ? mFile->close() : 0;
        mFile.reset();
        return error;
    }
    bool isDefaultInputOmvo() override { return true; }
    double defaultInputGain() override { return 0; }

private:
    std::unique_ptr<AiffCaptureFile> mFile;
};

// The take's decisions need no sound server: the minimum length is measured with the take's
// clock, from its press to its release.
TEST(TakeDecisionsTest, theMinimumLengthIsMeasuredWithTheTakesClock)
{
    const struct
    {
        double seconds;
        bool kept;
    } cases[] = {{0.5, false}, {1.0, true}, {2.5, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        OmvoPrefs::prefs().clear();
        const QString folder = TestEnvironment::makeFolder(QStringLiteral("decisions"));
        OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
        OmvoPrefs::setInt(1, OmvoPrefs::kMinimumRecordingTime);
        OmvoPrefs::setInt(0, OmvoPrefs::kAudioEncoding);
        OmvoRecordingsManager::sharedInstance().clear();
        ScriptedDialogs dialogs;
        SilentCapture capture;
        OmvoAudioController::Neighbours neighbours;
        neighbours.recordingStarted = [] {};
        neighbours.recordingStopped = [] {};
        neighbours.createOutputPath = [](const Take &take) {
            return take.folder + QStringLiteral("/take.") + take.encoding.extension();
        };
        neighbours.refreshRecordingsList = [] {};
        OmvoAudioController audio(std::move(neighbours), dialogs, capture);
        auto now = std::chrono::steady_clock::now();
        audio.setClock([&now] { return now; });
        bool ended = false;
        QObject::connect(&audio, &OmvoAudioController::takeEnded, [&ended] { ended = true; });

        ASSERT_EQ(audio.startRecording(OmvoAudioController::kModeSave), 0);
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(c.seconds));
        audio.stopRecording(OmvoAudioController::kModeSave);
        EXPECT_TRUE(ended);
        EXPECT_EQ(OmvoRecordingsManager::sharedInstance().paths().size(), c.kept ? 1 : 0);
        EXPECT_TRUE(dialogs.calls.isEmpty());
    }
}

// When the upload worker fails the take is stopped as its on-screen button would stop it.
TEST_F(TakeControlTest, emulateStopPressedStopsTheRunningTake)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kClickButtonBMode);
    build();

    control->emulateStopPressed();
    expectState(State::Idle);
    send(Event::Release, kUsageB);
    expectState(State::RecordingB);
    control->emulateStopPressed();
    expectState(State::Idle);
    EXPECT_EQ(listedPaths().size(), 1);
    EXPECT_THAT(alerts(), IsEmpty());
}

// The on-screen buttons record only from the device as the default input; the device's buttons
// from any input. An on-screen stop, or the upload worker's, while the device is not the input
// leaves the take running, released on screen but lit.
TEST_F(TakeControlTest, onScreenButtonsWantTheDeviceAsDefaultInput)
{
    build();
    // The server serves the whole test program: its default input is put back whatever happens.
    const QString desk = addDeskMicrophone();
    ASSERT_FALSE(desk.isEmpty());
    const auto restore = qScopeGuard([&desk] {
        setDefaultSource("mic");
        removeModule(desk);
    });
    ASSERT_TRUE(setDefaultSource("desk"));

    send(Event::ScreenPush, kUsageA);
    expectState(State::Idle);
    EXPECT_THAT(alerts(), ElementsAre(notFoundMessage()));

    send(Event::Press, kUsageA);
    expectState(State::RecordingA);
    send(Event::ScreenRelease, kUsageA);
    control->emulateStopPressed();
    EXPECT_EQ(control->state(), State::RecordingA);
    EXPECT_FALSE(control->isPushed(Side::A));
    EXPECT_FALSE(shownA.pushed);
    EXPECT_TRUE(control->isLit(Side::A));
    EXPECT_FALSE(control->isEnabled(Side::B));
    EXPECT_THAT(alerts(), ElementsAre(notFoundMessage(), notFoundMessage(), notFoundMessage()));

    send(Event::Release, kUsageA);
    expectState(State::Idle);
    EXPECT_EQ(listedPaths().size(), 1);
}

// A new mode is stored and releases the side; a new press style is stored and used.
TEST_F(TakeControlTest, settingsOfASide)
{
    build();
    control->setMode(Side::B, 2);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kButtonBMode), 2);
    EXPECT_EQ(TakeControl::mode(Side::B), 2);

    control->setClickMode(Side::A, true);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kClickButtonAMode), 1);
    send(Event::Press, kUsageA);
    expectState(State::Idle);
    send(Event::Release, kUsageA);
    expectState(State::RecordingA);
    send(Event::Release, kUsageA);
    expectState(State::Idle);

    control->setClickMode(Side::A, false);
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kClickButtonAMode), 0);
    send(Event::Press, kUsageA);
    expectState(State::RecordingA);
    send(Event::Release, kUsageA);
    expectState(State::Idle);
    EXPECT_EQ(listedPaths().size(), 2);
}

} // namespace
