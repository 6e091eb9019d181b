// Takes as a user makes them: a umockdev device's buttons and the on-screen record buttons drive
// the take controller, which captures from the private sound server's pipe source, encodes into
// the recordings folder and enters the recording into the recordings list. Alerts and choosers are
// answered by ScriptedDialogs; their texts are checked as they stand. The rules of the take state
// machine alone, case by case, are in TakeControlTest, without widgets.
#include "AccountSettings.h"
#include "AiffCaptureFile.h"
#include "AudioTestFiles.h"
#include "DesktopStandIns.h"
#include "DeviceTestbed.h"
#include "FrontApplication.h"
#include "KwibbelController.h"
#include "KwibbelServerProcess.h"
#include "Log.h"
#include "LoopbackProxy.h"
#include "MonitorShell.h"
#include "OmvoAdvancedController.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoHIDUtils.h"
#include "OmvoImageView.h"
#include "OmvoLoginController.h"
#include "OmvoNotification.h"
#include "OmvoPrefs.h"
#include "OmvoRecButton.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"
#include "PasswordStore.h"
#include "ProductDevice.h"
#include "PulseTestInput.h"
#include "RecAndUploadWorker.h"
#include "RecordingDelivery.h"
#include "RecordingsTableModel.h"
#include "RemoteDesktopKeyboard.h"
#include "ScriptedDialogs.h"
#include "StandIns.h"
#include "TakeControl.h"
#include "TerminationSignals.h"
#include "TestEnvironment.h"
#include "Variant.h"
#include "WidgetDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The device's buttons as the take controller sees them.
constexpr uint16_t kKeyA = kKeyUp;
constexpr uint16_t kKeyB = kKeyDown;

// A quiet sine: what the test microphone hears during a take.
void speak(double seconds = 0.5)
{
    const uint32_t rate = PulseTestInput::rate();
    PulseTestInput::feed(AudioTestFiles::sine(size_t(rate * seconds), rate, 440, 8000));
}

struct Alert
{
    QString title;
    QString message;
    bool operator==(const Alert &) const = default;
    friend void PrintTo(const Alert &a, std::ostream *os)
    {
        *os << '{' << a.title.toStdString() << ", " << a.message.toStdString() << '}';
    }
};

// The main window's pages with the take controller, the post-processing and the device service
// over a umockdev device, wired as the shell wires them.
class TakeFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Workers log too: the list is shared between threads.
        Log::setSink([this](Log::Level, const QString &line) {
            std::lock_guard lock(mLoggedMutex);
            mLogged << line;
        });
        OmvoPrefs::prefs().clear();
        static int run = 0;
        folder = TestEnvironment::makeFolder(QStringLiteral("takes%1").arg(++run));
        OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
        OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
        OmvoPrefs::setInt(0, OmvoPrefs::kLaunchAtUserLogin);
        recordings().clear();
    }
    void TearDown() override
    {
        OmvoHIDUtils::shutDownHIDUtils();
        shell.reset();
        Log::setSink(nullptr);
    }

    static OmvoRecordingsManager &recordings() { return OmvoRecordingsManager::sharedInstance(); }

    // Builds the main window's controllers from the settings as they are now, with the
    // scripted dialogs or those given.
    void build(Dialogs *with = nullptr)
    {
        shell = std::make_unique<MonitorShell>(with ? *with : dialogs);
        general = &shell->generalController();
        advanced = &shell->advancedController();
        tab = &shell->tabController();
    }
    // The recordings table: the name column of every row.
    QStringList tableNames() const
    {
        const RecordingsTableModel *model = shell->recordingsController().model();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, RecordingsTableModel::Name).data().toString();
        return names;
    }

    void plugAndStart()
    {
        const std::optional<TestDevice> plugged = plugProductAndStartService(bed);
        ASSERT_TRUE(plugged) << "the device service did not start";
        device = *plugged;
    }

    // Button A records and uploads to host as alice, who is logged in when this returns.
    void startRecordAndUpload(const QString &host)
    {
        storeAccount(host, QStringLiteral("alice"), QStringLiteral("pw1"));
        OmvoPrefs::setInt(OmvoAudioController::kModeUpload, OmvoPrefs::kButtonAMode);
        OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
        build();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->loginController().isLoggedIn(); }, 20000));
        plugAndStart();
    }

    bool waitForState(int state)
    {
        return QTest::qWaitFor([&] { return general->recordingState() == state; }, 5000);
    }
    QStringList loggedLines() const
    {
        std::lock_guard lock(mLoggedMutex);
        return mLogged;
    }
    // How many lines the take controller has logged that end in `tail`.
    qsizetype loggedCount(const QString &tail) const
    {
        const QStringList lines = loggedLines();
        return std::count_if(lines.cbegin(), lines.cend(),
                             [&](const QString &line) { return line.endsWith(tail); });
    }
    // Waits until the take controller has logged one more line ending in `tail` than `before`.
    // It logs every device event it is told of before it acts on it, on the main thread, so a
    // check after the wait sees what the event did, or that it did nothing.
    bool waitForLogged(const QString &tail, qsizetype before)
    {
        return QTest::qWaitFor([&] { return loggedCount(tail) > before; }, 5000);
    }
    // A key event of the device, without waiting for it.
    void sendKey(uint16_t code, int value) { bed.press(device, {{code, value}}); }
    // A key event of the device, handled by the take controller when this returns.
    void key(uint16_t code, int value)
    {
        const int usage = code == kKeyA ? kOmvoUsageButtonA : kOmvoUsageButtonB;
        const QString tail =
            QStringLiteral("button %1 %2")
                .arg(usage)
                .arg(value ? QStringLiteral("pressed") : QStringLiteral("released"));
        const qsizetype before = loggedCount(tail);
        sendKey(code, value);
        EXPECT_TRUE(waitForLogged(tail, before)) << "not handled: " << tail.toStdString();
    }

    QList<Alert> alerts() const
    {
        QList<Alert> result;
        for (const ScriptedDialogs::Call &call : dialogs.calls)
            if (call.kind == QStringLiteral("alert"))
                result.append({call.title, call.message});
        return result;
    }
    QStringList listedPaths() const { return recordings().paths(); }
    QString temporaryFile() const { return folder + QStringLiteral("/_temporary.aiff"); }
    QStringList recordingsInFolder() const
    {
        return QDir(folder).entryList({QStringLiteral("vm*")}, QDir::Files, QDir::Name);
    }
    bool isLit(char side) const
    {
        return side == 'A' ? general->buttonRecordA->isPushed() && general->pictBtnA->activated()
                           : general->buttonRecordB->isPushed() && general->pictBtnB->activated();
    }

    ScriptedDialogs dialogs;
    DeviceTestbed bed;
    TestDevice device;
    QString folder;
    mutable std::mutex mLoggedMutex;
    QStringList mLogged;
    std::unique_ptr<MonitorShell> shell;
    OmvoAdvancedController *advanced = nullptr;
    OmvoTabController *tab = nullptr;
    OmvoGeneralController *general = nullptr;
};

struct EncodingCase
{
    int encoding;
    const char *extension;
    int sndfileFormat; // 0 for MP3
    int rate;
};

class DeviceTakeTest : public TakeFixture, public testing::WithParamInterface<EncodingCase>
{
};

// Push style, device button A in Save mode: the press starts, the release stops, and the take
// ends as a file of the chosen encoding, named by date, in the folder and the saved recordings
// list.
TEST_P(DeviceTakeTest, pushTakeIsEncodedNamedAndListed)
{
    const EncodingCase &c = GetParam();
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(c.encoding, OmvoPrefs::kAudioEncoding);
    build();
    plugAndStart();

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    // While it runs: A lit, B and the locked controls disabled, the tray icon blinking.
    EXPECT_TRUE(isLit('A'));
    EXPECT_FALSE(general->buttonRecordB->isEnabled());
    EXPECT_FALSE(general->comboBoxAMode->isEnabled());
    EXPECT_FALSE(advanced->textPrefix->isEnabled());
    EXPECT_TRUE(tab->isBlinkRecording());
    EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
    speak(2);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    EXPECT_FALSE(isLit('A'));
    EXPECT_TRUE(general->buttonRecordB->isEnabled());
    EXPECT_TRUE(general->comboBoxAMode->isEnabled());
    EXPECT_TRUE(advanced->textPrefix->isEnabled());
    EXPECT_FALSE(tab->isBlinkRecording());
    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));

    const QStringList files = recordingsInFolder();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vm\\d{14}\\.%1$").arg(c.extension))
                    .match(files[0])
                    .hasMatch())
        << files[0].toStdString();
    const QString path = folder + '/' + files[0];
    EXPECT_THAT(listedPaths(), ElementsAre(path));
    EXPECT_THAT(tableNames(), ElementsAre(files[0]));
    // Saved: a fresh read of the settings finds it.
    OmvoRecordingsManager reread;
    reread.loadFromPref();
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread.recordingAtIndex(0)->fpath(), path);

    if (c.sndfileFormat) {
        const AudioTestFiles::SoundFile sound = AudioTestFiles::readWithSndfile(path);
        ASSERT_TRUE(sound.opened);
        EXPECT_EQ(sound.format & SF_FORMAT_TYPEMASK, c.sndfileFormat);
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_GE(sound.samples.size(), 2u * c.rate);
    } else {
        const AudioTestFiles::DecodedMp3 mp3 = AudioTestFiles::decodeMp3(path);
        EXPECT_EQ(mp3.rate, c.rate);
        EXPECT_GE(mp3.samples.size(), 2u * c.rate);
    }
    // An MP3 take was encoded while it was captured, not again after the stop.
    EXPECT_THAT(loggedLines().filter(QStringLiteral("encoding the take again")), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Encodings, DeviceTakeTest,
                         testing::Values(EncodingCase{0, "wav", SF_FORMAT_WAV, 11025},
                                         EncodingCase{1, "mp3", 0, 11025},
                                         EncodingCase{2, "wav", SF_FORMAT_WAV, 22050},
                                         EncodingCase{3, "mp3", 0, 22050}));

using TakeTest = TakeFixture;

// Click style: the press does nothing, the first release starts and the second stops.
// Record and upload: the take goes to kwibbel-server while it is captured; moments after the
// release the link is on the clipboard and the recording is listed with it.
TEST_F(TakeTest, recordAndUploadDeliversTheLinkAndListsTheTake)
{
    KwibbelServerProcess kwibbel;
    const QString userId = kwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
    kwibbel.start();
    OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    startRecordAndUpload(kwibbel.host());
    // The main window in front: the link is only copied, not pasted into it.
    tab->openOmvoMonitor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab->window()));

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak(2);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    // The take's file is listed from the folder at once; its link comes with the worker's end.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !listedPaths().isEmpty() && recordings().recordingAtIndex(0)->flink(); },
        5000));

    EXPECT_THAT(alerts(), IsEmpty());
    const OmvoRecordingPtr rec = recordings().recordingAtIndex(0);
    ASSERT_TRUE(rec->flink());
    EXPECT_THAT(rec->flink()->toStdString(),
                testing::StartsWith("http://" + kwibbel.host().toStdString() + "/rec.aspx?id="));
    EXPECT_EQ(rec->furl(), kwibbel.host());
    EXPECT_EQ(rec->fUID(), userId);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), RecordingDelivery::linkText(*rec));
    EXPECT_THAT(loggedLines().filter(OmvoAudioController::pasteYourselfText()), IsEmpty());
    EXPECT_THAT(recordingsInFolder(), ElementsAre(QFileInfo(rec->fpath()).fileName()));
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
}

// A take the server refuses is stopped at once, the refusal is shown, and the take is kept:
// completed and listed without a link, for the Recordings page to upload later.
TEST_F(TakeTest, recordAndUploadThatTheServerRefusesKeepsTheTake)
{
    KwibbelServerProcess kwibbel;
    kwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
    kwibbel.start({QStringLiteral("--max-upload"), QStringLiteral("500")});
    startRecordAndUpload(kwibbel.host());

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak(2);
    // Stopped without the button's release.
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 5000));
    key(kKeyA, 0);

    // The server refuses the part's body before reading it: a failed request, not a network one.
    EXPECT_THAT(alerts(), ElementsAre(Alert{QStringLiteral("Upload Error"),
                                            QStringLiteral("Error: Server request failed.")}));
    const OmvoRecordingPtr rec = recordings().recordingAtIndex(0);
    EXPECT_FALSE(rec->flink());
    EXPECT_GT(AudioTestFiles::decodeMp3(rec->fpath()).samples.size(), 0u);
    EXPECT_THAT(recordingsInFolder(), ElementsAre(QFileInfo(rec->fpath()).fileName()));
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
}

// kwibbel-server behind a loopback proxy that the test makes hang or fail, as a network does;
// alice is logged in through it when start() returns.
class NetworkTakeTest : public TakeFixture
{
protected:
    void SetUp() override
    {
        TakeFixture::SetUp();
        kwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        kwibbel.start();
        proxy = std::make_unique<LoopbackProxy>(kwibbel.port());
        // A part that fails is tried once more, at once: the test is about what follows.
        RecAndUploadWorker::setRetryPauses(std::chrono::milliseconds(10), 1);
        OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    }
    void TearDown() override
    {
        proxy->setMode(LoopbackProxy::Mode::Pass);
        TakeFixture::TearDown();
        RecAndUploadWorker::setRetryPauses(std::chrono::milliseconds(500), 3);
    }
    // Starts a take of button A with the network hanging: its first part hangs in it when
    // this returns.
    void startTakeWithAHangingPart()
    {
        startRecordAndUpload(proxy->host());
        const int before = proxy->requests();
        proxy->setMode(LoopbackProxy::Mode::Stall);
        key(kKeyA, 1);
        ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
        speak(1);
        ASSERT_TRUE(proxy->waitForRequests(before + 1, std::chrono::seconds(10)));
    }
    OmvoRecordingPtr onlyRecording() const
    {
        return recordings().size() == 1 ? recordings().recordingAtIndex(0) : nullptr;
    }

    KwibbelServerProcess kwibbel;
    std::unique_ptr<LoopbackProxy> proxy;
};

// The network goes away while the stop waits for the take's parts: the worker's news that the
// upload cannot go on arrives inside that wait. The take is stopped once, kept whole without a
// link, and the failure is shown once.
TEST_F(NetworkTakeTest, networkLostDuringTheStopEndsTheTakeOnceAndKeepsIt)
{
    startTakeWithAHangingPart();
    speak(1);
    // While the stop waits (its panel shows after half a second), the connection is reset.
    QTimer::singleShot(1000, [&] { proxy->setMode(LoopbackProxy::Mode::Reset); });
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    EXPECT_EQ(loggedLines().filter(QStringLiteral("recorded sound")).size(), 1) << "stopped once";
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Upload Error"));
    EXPECT_THAT(alerts()[0].message.toStdString(), HasSubstr("Error: Internal error ("));
    const OmvoRecordingPtr rec = onlyRecording();
    ASSERT_TRUE(rec);
    EXPECT_FALSE(rec->flink());
    EXPECT_GT(AudioTestFiles::decodeMp3(rec->fpath()).samples.size(), 2u * 11025u)
        << "every second of the take is in its file";
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
}

// A record-and-upload take that is thrown away (here: the device is unplugged) while a part
// hangs on the network ends at once; the window never waits for the server.
TEST_F(NetworkTakeTest, unplugWhileAPartHangsEndsTheTakeAtOnce)
{
    startTakeWithAHangingPart();
    bed.unplug(device);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    const QString label = QString::fromLatin1(Variant::kDeviceLabel);
    EXPECT_THAT(alerts(), ElementsAre(Alert{"Error", label + " has been unplugged.\n"
                                                             "Current recording was cancelled."}));
    EXPECT_THAT(listedPaths(), IsEmpty());
}

// The link reaches the clipboard only after the take has ended, although the last part's
// answer comes while the stop still waits.
TEST_F(NetworkTakeTest, linkIsDeliveredAfterTheTakeHasEnded)
{
    startTakeWithAHangingPart();
    std::vector<int> statesAtCopy;
    const QObject watching;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &watching,
                     [&] { statesAtCopy.push_back(general->recordingState()); });
    QTimer::singleShot(1000, [&] { proxy->setMode(LoopbackProxy::Mode::Pass); });
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyRecording() && onlyRecording()->flink(); }, 5000));

    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), RecordingDelivery::linkText(*onlyRecording()));
    ASSERT_FALSE(statesAtCopy.empty());
    for (int state : statesAtCopy)
        EXPECT_EQ(state, OmvoGeneralController::Idle) << "copied while the take still ran";
}

// Under a private X server with an X11 application in front, which fetches a paste as toolkits
// do: the link goes there, followed by Return. Whether another application is in front is
// decided at the release, so the stop's panel, which comes to the front while the last part is
// on its way, does not turn the paste into a mere copy.
using PasteTakeTest = NetworkTakeTest;

TEST_F(PasteTakeTest, linkIsPastedIntoTheApplicationInFront)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OmvoPrefs::setInt(1, OmvoPrefs::kInsertNewLine);
    FrontApplication front({"--delay", "100"});
    ASSERT_TRUE(front.started());

    startTakeWithAHangingPart();
    QTimer::singleShot(1000, [&] { proxy->setMode(LoopbackProxy::Mode::Pass); });
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyRecording() && onlyRecording()->flink(); }, 5000));
    const QString link = RecordingDelivery::linkText(*onlyRecording());
    ASSERT_TRUE(front.waitForLines(2)) << front.lines().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(front.lines().join(QLatin1Char('|')).toStdString(),
              ("paste " + link + "|key Return").toStdString());
    EXPECT_THAT(loggedLines().filter(OmvoAudioController::pasteYourselfText()), IsEmpty());
}

// On a Wayland desktop (GNOME's compositor) with a window of another program in front: the
// compositor refuses the clipboard of a program without the keyboard focus, so the link is
// offered through the notification server; its "Copy link" brings the program to the front
// with the notification's activation token, and only then is the link copied and said to be.
class WaylandTakeTest : public NetworkTakeTest
{
protected:
    void SetUp() override
    {
        NetworkTakeTest::SetUp();
        QGuiApplication::setDesktopFileName(QStringLiteral("omvomonitor"));
    }
    // Takes a record-and-upload take of a second with the front window (or `program`) in
    // front; the link.
    QString takeWithAWindowInFront(DesktopStandIns &desktop, const QStringList &options = {},
                                   const QString &program = FrontApplication::waylandWindow())
    {
        EXPECT_TRUE(desktop.started());
        front = std::make_unique<FrontApplication>(options, program);
        EXPECT_TRUE(front->started()) << front->errors().toStdString();
        startRecordAndUpload(proxy->host());
        return nextTake();
    }
    // One more take of a second, the program and the front window as they are; its link.
    QString nextTake()
    {
        const qsizetype before = recordings().size();
        key(kKeyA, 1);
        EXPECT_TRUE(waitForState(OmvoGeneralController::RecordingA));
        speak(1);
        key(kKeyA, 0);
        EXPECT_TRUE(waitForState(OmvoGeneralController::Idle));
        const auto newest = [&] {
            return recordings().size() > before
                       ? recordings().recordingAtIndex(recordings().size() - 1)
                       : nullptr;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return newest() && newest()->flink(); }, 5000));
        return newest() ? RecordingDelivery::linkText(*newest()) : QString();
    }
    // What the desktop's clipboard holds, as any Wayland program would paste it. The event
    // loop runs meanwhile: when the clipboard is this program's, it hands the text over.
    static QString desktopClipboard()
    {
        QProcess paste;
        paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
        if (!QTest::qWaitFor([&] { return paste.state() == QProcess::NotRunning; }, 5000)) {
            paste.kill();
            paste.waitForFinished();
        }
        return QString::fromUtf8(paste.readAllStandardOutput());
    }
    static std::function<bool(const QJsonObject &)> notificationWithBody(const QString &body)
    {
        return [body](const QJsonObject &call) {
            return call.value(QLatin1String("event")) == QLatin1String("notify") &&
                   call.value(QLatin1String("body")).toString() == body;
        };
    }

    std::unique_ptr<FrontApplication> front;
};

TEST_F(WaylandTakeTest, aLinkTheCompositorRefusedIsCopiedAfterOneClick)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    DesktopStandIns desktop({QStringLiteral("--notifications"), QStringLiteral("--tray")});
    const QString link = takeWithAWindowInFront(desktop);
    ASSERT_FALSE(link.isEmpty());

    const QJsonObject offer = desktop.waitFor(notificationWithBody(link));
    ASSERT_FALSE(offer.isEmpty()) << "the link was not offered: "
                                  << loggedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(offer.value(QLatin1String("actions")).toArray(),
              QJsonArray({QStringLiteral("copy-link"), QStringLiteral("Copy link")}));
    EXPECT_EQ(offer.value(QLatin1String("app_icon")).toString(), QStringLiteral("omvomonitor"));
    EXPECT_EQ(offer.value(QLatin1String("desktop_entry")).toString(),
              QStringLiteral("omvomonitor"));
    EXPECT_THAT(loggedLines().filter(OmvoAudioController::pasteYourselfText()), IsEmpty())
        << "said copied while the compositor refused it";
    EXPECT_NE(desktopClipboard(), link);

    desktop.invoke(offer.value(QLatin1String("id")).toInt(), QStringLiteral("copy-link"),
                   QStringLiteral("token-of-the-click"));
    EXPECT_FALSE(
        desktop.waitFor(notificationWithBody(OmvoAudioController::pasteYourselfText())).isEmpty())
        << "no word that the link was copied";
    EXPECT_EQ(desktopClipboard(), link);
    EXPECT_EQ(desktop.heard(QStringLiteral("notify")).size(), 2) << "each message once";
    EXPECT_EQ(desktop.heard(QStringLiteral("item")).size(), 1) << "the tray item";
}

// Without a notification server the refused link is not lost: the window comes to the front on
// its Recordings page, and the link is copied once it has the focus.
TEST_F(WaylandTakeTest, withoutANotificationServerTheWindowBringsTheLink)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    DesktopStandIns desktop({QStringLiteral("--tray")});
    const QString link = takeWithAWindowInFront(desktop);
    ASSERT_FALSE(link.isEmpty());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !loggedLines().filter(OmvoAudioController::pasteYourselfText()).isEmpty(); },
        10000))
        << loggedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tab->window()->isVisible());
    EXPECT_EQ(tab->tabView->currentIndex(), OmvoTabController::Recordings);
    EXPECT_EQ(desktopClipboard(), link);
}

// Weston lets a program without the keyboard focus set the clipboard: the link is there at
// once, and the user is told so, with nothing to click.
TEST_F(WaylandTakeTest, onWestonTheLinkIsCopiedAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    DesktopStandIns desktop({QStringLiteral("--notifications"), QStringLiteral("--tray")});
    const QString link = takeWithAWindowInFront(desktop);
    ASSERT_FALSE(link.isEmpty());

    EXPECT_FALSE(
        desktop.waitFor(notificationWithBody(OmvoAudioController::pasteYourselfText())).isEmpty());
    EXPECT_EQ(desktopClipboard(), link);
    EXPECT_EQ(desktop.heard(QStringLiteral("notify")).size(), 1) << "no offer to copy it";
}

// A take whose upload failed is kept on this computer; with a notification server the user is
// told so once, without an alert that stops them.
TEST_F(WaylandTakeTest, anUploadErrorThatKeptTheTakeIsToldWithoutAnAlert)
{
    DesktopStandIns desktop({QStringLiteral("--notifications"), QStringLiteral("--tray")});
    ASSERT_TRUE(desktop.started());
    startTakeWithAHangingPart();
    QTimer::singleShot(1000, [&] { proxy->setMode(LoopbackProxy::Mode::Reset); });
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyRecording() != nullptr; }, 5000));

    const QJsonObject told = desktop.waitFor([](const QJsonObject &call) {
        return call.value(QLatin1String("summary")) == QLatin1String("Upload Error");
    });
    ASSERT_FALSE(told.isEmpty());
    EXPECT_THAT(told.value(QLatin1String("body")).toString().toStdString(),
                HasSubstr("kept on this computer as " +
                          QFileInfo(onlyRecording()->fpath()).fileName().toStdString()));
    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_EQ(desktop.heard(QStringLiteral("notify")).size(), 1);
}

// An X11 client of a Wayland session (Xwayland) can send no key to the Wayland application in
// front, though XTest would say it did: the link is not pasted. Mutter carries an X11 clipboard
// over to its Wayland clients, so the link is on the clipboard, and the user is told so.
TEST_F(WaylandTakeTest, underXwaylandNothingIsPastedAndTheUserIsTold)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    DesktopStandIns desktop({QStringLiteral("--notifications"), QStringLiteral("--tray")});
    const QString link = takeWithAWindowInFront(desktop);
    ASSERT_FALSE(link.isEmpty());

    EXPECT_FALSE(
        desktop.waitFor(notificationWithBody(OmvoAudioController::pasteYourselfText())).isEmpty())
        << "nothing was said";
    EXPECT_THAT(loggedLines().filter(QStringLiteral("Pasting the link")), IsEmpty());
    EXPECT_EQ(desktopClipboard(), link);
}

struct PortalCase
{
    const char *name;
    bool allowed; // the user's answer to the portal
};

class PortalTakeTest : public WaylandTakeTest, public testing::WithParamInterface<PortalCase>
{
};

// "Paste links for me" on a desktop whose portal offers a remote keyboard: the user is asked
// once, then the link is typed into the application in front, with Return; refused, the link
// is offered as without it.
TEST_P(PortalTakeTest, pasteLinksForMeTypesTheLinkOnceAllowed)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    OmvoPrefs::setInt(1, OmvoPrefs::kPasteLinksForMe);
    QStringList services = {QStringLiteral("--notifications"), QStringLiteral("--tray"),
                            QStringLiteral("--portal")};
    if (!GetParam().allowed)
        services << QStringLiteral("--refuse");
    DesktopStandIns desktop(services);
    const QString link = takeWithAWindowInFront(desktop);
    ASSERT_FALSE(link.isEmpty());
    EXPECT_FALSE(shell->kwibbelController().pasteForMeCheckBox->isHidden());

    ASSERT_FALSE(desktop
                     .waitFor([](const QJsonObject &call) {
                         return call.value(QLatin1String("call")) == QLatin1String("Start");
                     })
                     .isEmpty());
    std::vector<int> expected;
    for (const char32_t character : link.toUcs4())
        expected.push_back(int(RemoteDesktopKeyboard::keysymOf(character)));
    expected.push_back(0xff0d);
    if (!GetParam().allowed) {
        EXPECT_FALSE(desktop.waitFor(notificationWithBody(link)).isEmpty());
        EXPECT_THAT(desktop.heard(QStringLiteral("key")), IsEmpty());
        return;
    }
    ASSERT_FALSE(desktop
                     .waitFor([&](const QJsonObject &call) {
                         return call.value(QLatin1String("keysym")) == 0xff0d &&
                                call.value(QLatin1String("state")) == 0;
                     })
                     .isEmpty());
    std::vector<int> pressed;
    for (const QJsonObject &key : desktop.heard(QStringLiteral("key")))
        if (key.value(QLatin1String("state")).toInt() == 1)
            pressed.push_back(key.value(QLatin1String("keysym")).toInt());
    EXPECT_EQ(pressed, expected);
    EXPECT_EQ(desktop.heard(QStringLiteral("key")).size(), 2 * expected.size());
    EXPECT_THAT(desktop.heard(QStringLiteral("notify")), IsEmpty());
    const QList<QJsonObject> portal = desktop.heard(QStringLiteral("portal"));
    ASSERT_GE(portal.size(), 2);
    EXPECT_EQ(portal[1].value(QLatin1String("types")).toInt(), 1) << "a keyboard only";
}

INSTANTIATE_TEST_SUITE_P(Answers, PortalTakeTest,
                         testing::Values(PortalCase{"allowed", true}, PortalCase{"refused", false}),
                         [](const testing::TestParamInfo<PortalCase> &instance) {
                             return instance.param.name;
                         });

// On a real GNOME Shell session (tests/support/with-gnome) with a GTK text field in front:
// GNOME's own notification server, which hands over no activation token, the real RemoteDesktop
// portal, whose consent dialog the test answers as the user does, and the appindicator extension
// as the tray host. What the program tells the desktop is overheard on the bus.
class GnomeTakeTest : public WaylandTakeTest
{
protected:
    void SetUp() override
    {
        WaylandTakeTest::SetUp();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("OMVO_GNOME_TOOLS")) << "not under with-gnome";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        OmvoPrefs::setInt(1, OmvoPrefs::kInsertNewLine);
    }
    static QString tool(const QString &name)
    {
        return qEnvironmentVariable("OMVO_GNOME_TOOLS") + QLatin1Char('/') + name;
    }
    // The user's hand (tests/support/gnome) started, the event loop running meanwhile.
    static std::unique_ptr<QProcess> startActing(const QString &name, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(tool(name), arguments);
        return process;
    }
    // The same, waited for; its output, unless it failed.
    static std::optional<QString> act(const QString &name, const QStringList &arguments)
    {
        const std::unique_ptr<QProcess> process = startActing(name, arguments);
        if (!QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, 30000))
            process->kill();
        process->waitForFinished();
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process->readAllStandardOutput()).trimmed();
    }
    // Points at what gnome-shell shows as `label` (a button unless `anything`), and clicks it
    // when asked.
    static bool pointAt(const QString &label, bool clickIt, bool anything = false)
    {
        const std::optional<QString> place =
            act(QStringLiteral("find-button"),
                anything ? QStringList{QStringLiteral("--any"), label} : QStringList{label});
        return place &&
               act(QStringLiteral("mutter-input"),
                   QStringList{clickIt ? QStringLiteral("click") : QStringLiteral("move")} +
                       place->split(QLatin1Char(' ')));
    }
    // Clicks gnome-shell's button `label`; with `hoverOver`, points at that first (a
    // notification shows its buttons only while the pointer is over it).
    static bool click(const QString &label, const QString &hoverOver = QString())
    {
        return (hoverOver.isEmpty() || pointAt(hoverOver, false, true)) && pointAt(label, true);
    }
    QString takeWithTheFieldInFront(DesktopStandIns &listener)
    {
        return takeWithAWindowInFront(listener, {QStringLiteral("gtk")},
                                      FrontApplication::textField());
    }
    // What the GTK field has said since it had the focus, a line per Return, joined by "|".
    std::string fieldLines() const { return front->lines().join(QLatin1Char('|')).toStdString(); }
    bool saidTyped() const
    {
        return !loggedLines().filter(QStringLiteral("The link was typed")).isEmpty();
    }
    static bool saidCopied(DesktopStandIns &listener)
    {
        const QList<QJsonObject> told = listener.heard(QStringLiteral("notify"));
        return std::any_of(told.cbegin(), told.cend(),
                           notificationWithBody(OmvoAudioController::pasteYourselfText()));
    }
};

// GNOME refuses the clipboard to a program without the focus and hands over no token with a
// notification's action: after one click on "Copy link" the link is on the clipboard all the
// same, and the program says so only then.
TEST_F(GnomeTakeTest, aLinkIsCopiedAfterOneClickOnGnomesNotification)
{
    DesktopStandIns listener({}, tool(QStringLiteral("listen")));
    const QString link = takeWithTheFieldInFront(listener);
    ASSERT_FALSE(link.isEmpty());
    const QJsonObject offer = listener.waitFor(notificationWithBody(link));
    ASSERT_FALSE(offer.isEmpty()) << "the link was not offered: "
                                  << loggedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(saidCopied(listener)) << "said copied while GNOME refused it";

    ASSERT_TRUE(click(QStringLiteral("Copy link"), QStringLiteral("The link to your recording")));
    EXPECT_FALSE(listener
                     .waitFor([](const QJsonObject &call) {
                         return call.value(QLatin1String("event")) == QLatin1String("action");
                     })
                     .isEmpty());
    EXPECT_FALSE(
        listener.waitFor(notificationWithBody(OmvoAudioController::pasteYourselfText())).isEmpty())
        << loggedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(desktopClipboard(), link);
}

struct GnomePortalCase
{
    const char *name;
    bool allowed; // the user's answer in GNOME's consent dialog
};

class GnomePortalTakeTest : public GnomeTakeTest,
                            public testing::WithParamInterface<GnomePortalCase>
{
};

// "Paste links for me" on GNOME: the user allows it in GNOME's dialog once, then every link
// arrives whole in the field, followed by Return; refused, the link is offered through the
// notification and nothing is typed.
TEST_P(GnomePortalTakeTest, pasteLinksForMeTypesTheWholeLinkOnceAllowed)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kPasteLinksForMe);
    DesktopStandIns listener({}, tool(QStringLiteral("listen")));
    ASSERT_TRUE(listener.started());
    QStringList answer = {QStringLiteral("60")};
    if (!GetParam().allowed)
        answer.prepend(QStringLiteral("--cancel"));
    const std::unique_ptr<QProcess> user = startActing(QStringLiteral("answer-consent"), answer);
    const QString link = takeWithTheFieldInFront(listener);
    ASSERT_FALSE(link.isEmpty());

    if (!GetParam().allowed) {
        EXPECT_FALSE(listener.waitFor(notificationWithBody(link), 30000).isEmpty())
            << loggedLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_THAT(listener.heard(QStringLiteral("key")), IsEmpty());
        EXPECT_EQ(fieldLines(), "");
        EXPECT_FALSE(saidTyped());
        return;
    }
    ASSERT_TRUE(front->waitForLines(1, 30000))
        << loggedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fieldLines(), ("return " + link).toStdString());
    // Said once the portal has taken the last key, which may come after the field has it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return saidTyped(); }, 5000));

    // The second take types into the same portal session: nobody is asked again.
    const QString second = nextTake();
    ASSERT_TRUE(front->waitForLines(2, 30000))
        << loggedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fieldLines(), ("return " + link + "|return " + second).toStdString());
    const QList<QJsonObject> portal = listener.heard(QStringLiteral("portal"));
    EXPECT_EQ(std::count_if(portal.cbegin(), portal.cend(),
                            [](const QJsonObject &call) {
                                return call.value(QLatin1String("call")) == QLatin1String("Start");
                            }),
              1);
    EXPECT_THAT(listener.heard(QStringLiteral("notify")), IsEmpty()) << "nothing to offer";
}

INSTANTIATE_TEST_SUITE_P(Answers, GnomePortalTakeTest,
                         testing::Values(GnomePortalCase{"allowed", true},
                                         GnomePortalCase{"refused", false}),
                         [](const testing::TestParamInfo<GnomePortalCase> &instance) {
                             return instance.param.name;
                         });

// The tray icon in GNOME's appindicator host: one click opens its menu, whose first item opens
// the window. In a process of its own: the host keys its items by bus name and path, which an
// earlier tray icon of the same process had.
using GnomeTrayTest = GnomeTakeTest;

TEST_F(GnomeTrayTest, theTrayIconsMenuOpensTheWindow)
{
    build();
    ASSERT_FALSE(tab->window()->isVisible());
    // The host names the icon by the item's id, the program's name.
    ASSERT_TRUE(click(QGuiApplication::applicationName())) << "no tray icon";
    ASSERT_TRUE(click(QStringLiteral("Open %1…").arg(QLatin1String(Variant::kMonitorName))))
        << "no menu item";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->window()->isVisible(); }, 10000));
}

struct LoginWaitCase
{
    const char *name;
    LoopbackProxy::Mode network; // once the button is down
    bool starts;
};

class LoginWaitTest : public NetworkTakeTest, public testing::WithParamInterface<LoginWaitCase>
{
};

// A record-and-upload press while the start-up login still runs waits for it, the tray item
// saying so; then the take starts, or is refused when the login failed.
TEST_P(LoginWaitTest, pressDuringTheStartUpLoginWaitsForIt)
{
    const LoginWaitCase &c = GetParam();
    proxy->setMode(LoopbackProxy::Mode::Stall);
    storeAccount(proxy->host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    OmvoPrefs::setInt(OmvoAudioController::kModeUpload, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    build();
    plugAndStart();
    // The login begins once the program is up, from its event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return proxy->waitForRequests(1, std::chrono::milliseconds(0)); }, 10000));
    ASSERT_TRUE(shell->loginController().isLoginPending());

    key(kKeyA, 1);
    EXPECT_TRUE(general->takeControl().isWaitingForLogin());
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    EXPECT_THAT(tab->toolTip().toStdString(), HasSubstr("waiting for the login"));
    EXPECT_THAT(alerts(), IsEmpty());

    proxy->setMode(c.network);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !general->takeControl().isWaitingForLogin(); }, 20000));
    EXPECT_THAT(tab->toolTip().toStdString(), testing::Not(HasSubstr("waiting for the login")));
    if (!c.starts) {
        EXPECT_THAT(alerts(), ElementsAre(Alert{"Error", "You are not logged in to the upload "
                                                         "server."}));
        EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
        key(kKeyA, 0);
        return;
    }
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak(1);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyRecording() && onlyRecording()->flink(); }, 5000));
    EXPECT_THAT(alerts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Logins, LoginWaitTest,
    testing::Values(LoginWaitCase{"login_succeeds", LoopbackProxy::Mode::Pass, true},
                    LoginWaitCase{"login_fails", LoopbackProxy::Mode::Reset, false}),
    [](const testing::TestParamInfo<LoginWaitCase> &instance) { return instance.param.name; });

struct CutOffCase
{
    const char *name;
    bool marked;   // the program was killed during the take
    size_t frames; // in the capture file
    bool recovered;
};

class CutOffTakeTest : public TakeFixture, public testing::WithParamInterface<CutOffCase>
{
};

// A take cut off by a kill or a power cut is in the capture file up to its last whole buffer;
// the next start makes it a recording and says so once. A capture file that a take left on
// purpose (thrown away, or failed) is not one.
TEST_P(CutOffTakeTest, takeCutOffByAKillIsSavedAtTheNextStart)
{
    const CutOffCase &c = GetParam();
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    {
        AiffCaptureFile capture;
        ASSERT_EQ(capture.create(QFile::encodeName(temporaryFile()), 44100, 1 << 20), 0);
        std::vector<float> samples(c.frames, 0.25f);
        if (c.frames > 0) {
            ASSERT_EQ(capture.write(samples.data(), samples.size()), 0);
        }
    }
    if (c.marked)
        TestEnvironment::writeFile(OmvoAudioController::takeRunningMarkerPath(), {});
    build();

    const QString notice = QStringLiteral("A recording that was cut off has been saved as");
    EXPECT_FALSE(QFileInfo::exists(OmvoAudioController::takeRunningMarkerPath()));
    if (!c.recovered) {
        EXPECT_THAT(listedPaths(), IsEmpty());
        EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
        EXPECT_THAT(loggedLines().filter(notice), IsEmpty());
        return;
    }
    // Saved behind the wait panel: the start does not wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedPaths().size() == 1; }, 10000));
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
    EXPECT_EQ(loggedLines().filter(notice).size(), 1);
    const AudioTestFiles::DecodedMp3 mp3 = AudioTestFiles::decodeMp3(listedPaths()[0]);
    EXPECT_GE(mp3.samples.size(), c.frames / 4);
    EXPECT_THAT(tableNames(), ElementsAre(QFileInfo(listedPaths()[0]).fileName()));
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CutOffTakeTest,
    testing::Values(CutOffCase{"killed_take", true, 88200, true},
                    CutOffCase{"killed_before_the_first_buffer", true, 0, false},
                    CutOffCase{"take_left_on_purpose", false, 88200, false}),
    [](const testing::TestParamInfo<CutOffCase> &instance) { return instance.param.name; });

TEST_F(TakeTest, clickStyleDeviceButtonTogglesOnRelease)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonBMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kClickButtonBMode);
    build();
    plugAndStart();

    key(kKeyB, 1);
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    key(kKeyB, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingB));
    EXPECT_TRUE(isLit('B'));
    EXPECT_FALSE(general->buttonRecordA->isEnabled());
    speak();
    key(kKeyB, 1);
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::RecordingB);
    key(kKeyB, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    EXPECT_FALSE(isLit('B'));
    EXPECT_EQ(listedPaths().size(), 1);
}

// A press of B during an A take is ignored, and not done later either.
TEST_F(TakeTest, buttonBDuringATakeIsIgnoredAndNotQueued)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonBMode);
    OmvoPrefs::setInt(0, OmvoPrefs::kClickButtonBMode);
    build();
    plugAndStart();

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    key(kKeyB, 1);
    speak();
    key(kKeyB, 0);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    EXPECT_FALSE(isLit('B'));
    EXPECT_EQ(listedPaths().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
}

// Unplugging the device during a take throws the take away and says so.
TEST_F(TakeTest, unplugDuringATakeDiscardsItWithTheUnpluggedAlert)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    build();
    plugAndStart();

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak();
    bed.unplug(device);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    const QString label = QString::fromLatin1(Variant::kDeviceLabel);
    EXPECT_THAT(alerts(), ElementsAre(Alert{"Error", label + " has been unplugged.\n"
                                                             "Current recording was cancelled."}));
    EXPECT_FALSE(isLit('A'));
    EXPECT_THAT(listedPaths(), IsEmpty());
    EXPECT_THAT(recordingsInFolder(), IsEmpty());
    // The temporary file stays until the next take replaces it.
    EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
    EXPECT_THAT(loggedLines(), testing::Contains("Because of device unplug, aborting recording A"));

    // A removal while idle is only logged.
    dialogs.calls.clear();
    const QString plugged = QStringLiteral("plugged to system");
    const QString unplugged = QStringLiteral("unplugged from system");
    qsizetype before = loggedCount(plugged);
    const TestDevice other = bed.plug(Variant::kDeviceLabel, kVendor, kProduct);
    ASSERT_TRUE(waitForLogged(plugged, before));
    before = loggedCount(unplugged);
    bed.unplug(other);
    ASSERT_TRUE(waitForLogged(unplugged, before));
    EXPECT_THAT(alerts(), IsEmpty());
}

// The sound server stops answering at the press and answers again only after the program's
// limit: the take's capture never gets a sample, and the release says so instead of saving a
// take without sound.
TEST_F(TakeTest, aTakeTheSoundServerNeverStartedIsToldNotSaved)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    build();
    plugAndStart();
    const pid_t server = qEnvironmentVariableIntValue("OMVO_PULSE_PID");
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    const auto resume = qScopeGuard([server] { kill(server, SIGCONT); });

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !loggedLines().filter(QStringLiteral("The capture has no input")).isEmpty(); },
        10000));
    ASSERT_EQ(kill(server, SIGCONT), 0);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Error"));
    EXPECT_THAT(alerts()[0].message.toStdString(), HasSubstr("Failed to start recording, error"));
    EXPECT_THAT(listedPaths(), IsEmpty());
    EXPECT_THAT(recordingsInFolder(), IsEmpty());
}

// With "Minimum recording time" 1 a take shorter than a second is logged and thrown away, one
// of a second kept. The take's length is measured on a clock the test moves.
TEST_F(TakeTest, takeShorterThanTheMinimumIsDiscarded)
{
    OmvoPrefs::setInt(1, OmvoPrefs::kMinimumRecordingTime);
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    build();
    std::chrono::steady_clock::time_point now;
    shell->audioController().setClock([&now] { return now; });
    plugAndStart();

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    now += std::chrono::milliseconds(999);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    EXPECT_THAT(listedPaths(), IsEmpty());
    EXPECT_THAT(recordingsInFolder(), IsEmpty());
    EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
    EXPECT_THAT(
        loggedLines().filter(QStringLiteral("is less the minimum allowed, recording ignored")),
        testing::SizeIs(1));

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak();
    now += std::chrono::seconds(1);
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    EXPECT_EQ(listedPaths().size(), 1);
    EXPECT_THAT(alerts(), IsEmpty());
}

// The on-screen buttons in both press styles, by mouse.
TEST_F(TakeTest, onScreenButtonsRecordInPushAndClickStyle)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(0, OmvoPrefs::kClickButtonAMode);
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonBMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kClickButtonBMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kFileNameFormat);
    build();
    plugAndStart();

    QTest::mousePress(general->buttonRecordA, Qt::LeftButton);
    ASSERT_EQ(general->recordingState(), OmvoGeneralController::RecordingA);
    EXPECT_TRUE(isLit('A'));
    speak();
    QTest::mouseRelease(general->buttonRecordA, Qt::LeftButton);
    // The stop returns at once; the take ends once it is saved.
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    EXPECT_FALSE(isLit('A'));

    QTest::mousePress(general->buttonRecordB, Qt::LeftButton);
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    QTest::mouseRelease(general->buttonRecordB, Qt::LeftButton);
    ASSERT_EQ(general->recordingState(), OmvoGeneralController::RecordingB);
    speak();
    QTest::mouseClick(general->buttonRecordB, Qt::LeftButton);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    EXPECT_FALSE(isLit('B'));

    // Counter names: the two takes are vm0 and vm1.
    EXPECT_THAT(recordingsInFolder(), ElementsAre("vm0.mp3", "vm1.mp3"));
    EXPECT_THAT(alerts(), IsEmpty());
}

// The on-screen buttons record only from the device. With no microphone at all the server makes
// the monitor of an output the default input: the device's buttons then record nothing rather
// than what the speakers play.
TEST_F(TakeTest, monitorOfAnOutputIsNeverRecordedAsAMicrophone)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    build();
    plugAndStart();
    // The server serves the whole test program: its default input is put back whatever happens.
    const auto restore =
        qScopeGuard([] { PulseTestInput::setDefaultSource(QStringLiteral("mic")); });
    ASSERT_TRUE(PulseTestInput::setDefaultSource(QStringLiteral("spk.monitor")));

    QTest::mousePress(general->buttonRecordA, Qt::LeftButton);
    QTest::mouseRelease(general->buttonRecordA, Qt::LeftButton);
    const QString label = QString::fromLatin1(Variant::kDeviceLabel);
    const Alert notFound{"Error", label + " was not found.\nPlug in the device for recording."};
    EXPECT_THAT(alerts(), ElementsAre(notFound, notFound));
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    EXPECT_FALSE(isLit('A'));

    key(kKeyA, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts().size() == 3; }, 5000));
    key(kKeyA, 0);
    EXPECT_EQ(alerts().last(), (Alert{"Error", TakeControl::noMicrophoneMessage()}));
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    EXPECT_FALSE(isLit('A'));
    EXPECT_THAT(listedPaths(), IsEmpty());
}

// Attach: the take is saved and listed, then handed to the mail program; a mail program
// that cannot take it is only logged, the recording stays.
TEST_F(TakeTest, attachModeSavesAndHandsTheFileToTheMailProgram)
{
    StandIns standIns;
    OmvoPrefs::setInt(1, OmvoPrefs::kButtonAMode);
    // Two takes within one second would have one date name.
    OmvoPrefs::setInt(1, OmvoPrefs::kFileNameFormat);
    build();
    plugAndStart();

    for (int status : {0, 3}) {
        standIns.install(QStringLiteral("xdg-email"), status);
        key(kKeyA, 1);
        ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
        speak();
        key(kKeyA, 0);
        ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
        EXPECT_EQ(standIns.arguments(QStringLiteral("xdg-email")),
                  (QStringList{"--attach", listedPaths().last()}));
        EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !loggedLines()
                        .filter("cannot find default email application, error 3")
                        .isEmpty();
        },
        5000));
    EXPECT_EQ(listedPaths().size(), 2);
    EXPECT_EQ(recordingsInFolder().size(), 2);
    EXPECT_THAT(alerts(), IsEmpty());
}

struct SaveAsCase
{
    std::vector<const char *> answers; // file names chosen in turn, nullptr = cancel
    const char *existing;              // a file already in the chosen folder, or nullptr
    std::deque<bool> replace;          // the answers to "replace it?"
    const char *expected;              // the recording's file name, nullptr = none
};

class SaveAsTest : public TakeFixture, public testing::WithParamInterface<SaveAsCase>
{
};

// Save as: the chosen name gets the extension unless it ends in exactly that one, and a file
// of the name the recording really gets is replaced only when the user says so.
TEST_P(SaveAsTest, chosenPathWithOrWithoutTheExtension)
{
    const SaveAsCase &c = GetParam();
    OmvoPrefs::setInt(2, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    build();
    plugAndStart();
    const QString elsewhere = TestEnvironment::makeFolder(folder.section('/', -1) + "-elsewhere");
    for (const char *answer : c.answers)
        dialogs.paths.push_back(answer ? std::optional(elsewhere + '/' + answer) : std::nullopt);
    dialogs.answers = c.replace;
    const QByteArray before = "not a recording";
    if (c.existing)
        TestEnvironment::writeFile(elsewhere + '/' + c.existing, before);

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak();
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    ASSERT_EQ(dialogs.calls.size(), c.answers.size() + c.replace.size());
    EXPECT_EQ(dialogs.calls[0].kind, "save");
    EXPECT_EQ(dialogs.calls[0].chooser.nameFilter, "MP3 (*.mp3)");
    for (const ScriptedDialogs::Call &call : dialogs.calls) {
        if (call.kind == "question") {
            EXPECT_EQ(call.message, QStringLiteral("\"%1\" already exists. Do you want to "
                                                   "replace it?")
                                        .arg(QLatin1String(c.existing)));
        }
    }
    // Saved or cancelled, the take is done with.
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));
    if (c.expected) {
        const QString path = elsewhere + '/' + c.expected;
        EXPECT_NE(TestEnvironment::readFile(path), before);
        EXPECT_THAT(listedPaths(), ElementsAre(path));
    } else {
        EXPECT_THAT(listedPaths(), IsEmpty());
    }
    const bool replaced = c.existing && c.expected && qstrcmp(c.existing, c.expected) == 0;
    if (c.existing && !replaced) {
        EXPECT_EQ(TestEnvironment::readFile(elsewhere + '/' + c.existing), before);
    }
    const int files = (c.expected ? 1 : 0) + (c.existing && !replaced ? 1 : 0);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveAsTest,
    testing::Values(SaveAsCase{{"note"}, nullptr, {}, "note.mp3"},
                    SaveAsCase{{"note.mp3"}, nullptr, {}, "note.mp3"},
                    SaveAsCase{{"note.MP3"}, nullptr, {}, "note.MP3.mp3"},
                    SaveAsCase{{nullptr}, nullptr, {}, nullptr},
                    // The question is about the name with the extension, which the dialog
                    // itself never saw.
                    SaveAsCase{{"note"}, "note.mp3", {true}, "note.mp3"},
                    SaveAsCase{{"note", "other"}, "note.mp3", {false}, "other.mp3"},
                    SaveAsCase{{"note", nullptr}, "note.mp3", {false}, nullptr},
                    SaveAsCase{{"note"}, "note", {}, "note.mp3"}));

// A quit while the Save-as dialog is open (SIGTERM through the program's own handler, with the
// real dialog inside the application's event loop) keeps the take as the capture file, as a
// quit during the take does; it must not read as the user's Cancel.
TEST_F(TakeTest, quitDuringTheSaveDialogKeepsTheTake)
{
    OmvoPrefs::setInt(2, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    WidgetDialogs realDialogs;
    build(&realDialogs);
    plugAndStart();
    const TerminationSignals termination;
    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak();

    bool dialogShown = false;
    QTimer watchForDialog;
    QObject::connect(&watchForDialog, &QTimer::timeout, [&] {
        if (qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) && !dialogShown) {
            dialogShown = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    watchForDialog.start(20);
    // Should the dialog never show, the loop ends all the same and the checks below fail.
    QTimer::singleShot(30000, qApp, &QCoreApplication::quit);
    QTimer::singleShot(0, [&] { sendKey(kKeyA, 0); });
    QApplication::exec();

    EXPECT_TRUE(dialogShown);
    // The program ends with the dialog open: the take is never delivered, and its capture file
    // stays for the next start.
    shell.reset();
    EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
    EXPECT_THAT(listedPaths(), IsEmpty());
    EXPECT_THAT(recordingsInFolder(), IsEmpty());
}

// A take that cannot be written where the user chose keeps its capture file for another try;
// the encoder's diagnostics are the only report.
TEST_F(TakeTest, saveAsIntoAMissingFolderKeepsTheTake)
{
    OmvoPrefs::setInt(2, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(3, OmvoPrefs::kAudioEncoding);
    build();
    plugAndStart();
    dialogs.paths.push_back(folder + QStringLiteral("/missing/note"));

    key(kKeyA, 1);
    ASSERT_TRUE(waitForState(OmvoGeneralController::RecordingA));
    speak();
    key(kKeyA, 0);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));

    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_THAT(listedPaths(), IsEmpty());
    EXPECT_TRUE(QFileInfo::exists(temporaryFile()));
    EXPECT_EQ(loggedLines().filter(QStringLiteral("encoding the take again")).size(), 1);
}

// A stored mode outside 0..3 disables the button: device events and mouse-down do nothing.
TEST_F(TakeTest, modeOutsideTheRangeDisablesTheButton)
{
    OmvoPrefs::setInt(7, OmvoPrefs::kButtonAMode);
    OmvoPrefs::setInt(-1, OmvoPrefs::kButtonBMode);
    OmvoPrefs::setInt(0, OmvoPrefs::kClickButtonBMode);
    build();
    plugAndStart();
    EXPECT_EQ(general->comboBoxAMode->currentIndex(), -1);

    for (uint16_t code : {kKeyA, kKeyB}) {
        key(code, 1);
        key(code, 0);
    }
    for (OmvoRecButton *button : {general->buttonRecordA, general->buttonRecordB}) {
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_FALSE(button->isPushed());
        QTest::mouseRelease(button, Qt::LeftButton);
    }
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
    EXPECT_THAT(alerts(), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(temporaryFile()));

    // Choosing a mode brings the button back.
    general->comboBoxAMode->setCurrentIndex(0);
    general->buttonAModeChanged();
    EXPECT_EQ(OmvoPrefs::getIntForKey(OmvoPrefs::kButtonAMode), 0);
    QTest::mousePress(general->buttonRecordA, Qt::LeftButton);
    EXPECT_EQ(general->recordingState(), OmvoGeneralController::RecordingA);
    speak();
    QTest::mouseRelease(general->buttonRecordA, Qt::LeftButton);
    ASSERT_TRUE(waitForState(OmvoGeneralController::Idle));
    EXPECT_EQ(listedPaths().size(), 1);
}

// The folder chooser: a folder is taken, anything else is refused with a message.
TEST_F(TakeTest, folderChooserTakesOnlyAFolder)
{
    build();
    const QString chosen = QDir::homePath() + QStringLiteral("/Recordings");
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QString file = TestEnvironment::writeFile(chosen + "/file.txt", "x");
    dialogs.paths = {file, chosen, chosen};

    general->browseDestinationFolder();
    EXPECT_EQ(OmvoPrefs::getStringForKey(OmvoPrefs::kRecordedFilesLocation), folder);
    EXPECT_THAT(alerts(), ElementsAre(Alert{"Error", '"' + file + "\" is not a folder."}));
    EXPECT_EQ(dialogs.calls[0].chooser.message,
              "Choose the directory where recorded files would be stored");
    general->browseDestinationFolder();
    EXPECT_EQ(OmvoPrefs::getStringForKey(OmvoPrefs::kRecordedFilesLocation), chosen);
    EXPECT_EQ(general->textRecordedFilesLocation->text(), "~/Recordings");
    // The table shows the new folder at once.
    TestEnvironment::writeFile(chosen + "/vm3.wav", "RIFF");
    general->browseDestinationFolder();
    EXPECT_THAT(tableNames(), testing::Contains("vm3.wav"));
}

// Without a sound server the start fails with its code; the state stays idle and the next
// press tries again.
using NoSoundServerTest = TakeFixture;

TEST_F(NoSoundServerTest, startFailsWithTheCodeAndLeavesTheStateIdle)
{
    OmvoPrefs::setInt(0, OmvoPrefs::kButtonAMode);
    build();
    plugAndStart();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        key(kKeyA, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts().size() == attempt; }, 5000));
        key(kKeyA, 0);
        EXPECT_EQ(general->recordingState(), OmvoGeneralController::Idle);
        EXPECT_FALSE(isLit('A'));
        EXPECT_TRUE(general->buttonRecordB->isEnabled());
        EXPECT_TRUE(advanced->textPrefix->isEnabled());
        EXPECT_FALSE(tab->isBlinkRecording());
    }
    const QString message = alerts()[0].message;
    EXPECT_THAT(message.toStdString(),
                testing::MatchesRegex("Failed to start recording, error -?[1-9][0-9]*"));
    EXPECT_EQ(alerts()[0].title, "Error");
    EXPECT_EQ(alerts()[1].message, message);
    EXPECT_THAT(listedPaths(), IsEmpty());
}

} // namespace
