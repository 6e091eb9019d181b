// The figure a user feels: from the release of the device's button to the link inside the
// application in front, for a record-and-upload take, beside the same take saved and then
// uploaded from the Recordings page. Everything is real but the device: the program's shell
// under a private X server, a umockdev device, the private sound server's test input (which
// takes the samples at about ten times their pace), kwibbel-server on loopback, and an X11
// application in front that fetches the paste as toolkits do.
// Run: tests/support/with-services --pulse --xvfb --umockdev --
//          build/bench/bench_release_to_link [TAKES] [SECONDS]   (one command line)
#include "AccountSettings.h"
#include "AudioTestFiles.h"
#include "DeviceTestbed.h"
#include "FrontApplication.h"
#include "KwibbelServerProcess.h"
#include "MonitorShell.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoHIDUtils.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "ProductDevice.h"
#include "PulseTestInput.h"
#include "RecordingSharing.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until done() holds, for at most `limit` ms; false when it did not.
bool runUntil(const std::function<bool()> &done, int limit = 60000)
{
    return QTest::qWaitFor(done, limit);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    const int takes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    KwibbelServerProcess kwibbel;
    kwibbel.addUser(QStringLiteral("bench"), QStringLiteral("pw"));
    kwibbel.start();
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
    OmvoPrefs::setInt(0, OmvoPrefs::kLaunchAtUserLogin);
    OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    OmvoPrefs::setInt(1, OmvoPrefs::kInsertNewLine);
    OmvoPrefs::setInt(1, OmvoPrefs::kAudioEncoding);
    OmvoPrefs::setInt(1, OmvoPrefs::kFileNameFormat);
    storeAccount(kwibbel.host(), QStringLiteral("bench"), QStringLiteral("pw"));

    ScriptedDialogs dialogs;
    MonitorShell shell(dialogs);
    if (!runUntil([&] { return shell.loginController().isLoggedIn(); })) {
        std::fprintf(stderr, "no login to kwibbel-server\n");
        return 1;
    }
    DeviceTestbed bed;
    const std::optional<TestDevice> plugged = plugProductAndStartService(bed);
    if (!plugged) {
        std::fprintf(stderr, "the device service did not start (run under with-umockdev)\n");
        return 1;
    }
    const TestDevice device = *plugged;
    // Stopped before the test bed goes, whichever way this ends.
    const auto stopDevices = qScopeGuard([] { OmvoHIDUtils::shutDownHIDUtils(); });
    FrontApplication front({"--delay", "20"});
    if (!front.started()) {
        std::fprintf(stderr, "the application in front did not start (run under with-xvfb)\n");
        return 1;
    }
    OmvoGeneralController &general = shell.generalController();
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    const uint32_t rate = PulseTestInput::rate();
    const std::vector<int16_t> speech = AudioTestFiles::sine(seconds * rate, rate, 440, 8000);

    // One take of button A in `mode`: pressed, spoken, released; the time of the release.
    const auto take = [&](int mode, QElapsedTimer &sinceRelease) {
        OmvoPrefs::setInt(mode, OmvoPrefs::kButtonAMode);
        bed.press(device, {{kKeyUp, 1}});
        if (!runUntil(
                [&] { return general.recordingState() == OmvoGeneralController::RecordingA; }))
            return false;
        PulseTestInput::feed(speech);
        // The last words reach the worker while they are spoken, as in a real take.
        QTest::qWait(500);
        sinceRelease.start();
        bed.press(device, {{kKeyUp, 0}});
        return true;
    };

    std::vector<double> toLink, toSaved, upload;
    for (int i = 0; i < takes; ++i) {
        QElapsedTimer timer;
        if (!take(OmvoAudioController::kModeUpload, timer))
            return 1;
        const qsizetype said = front.lines().size();
        // Its paste, then its Return.
        const bool pasted = front.waitForLines(said + 1, 60000);
        toLink.push_back(timer.nsecsElapsed() / 1e9);
        const QString line = pasted ? front.lines().at(said) : QString();
        if (!line.startsWith(QLatin1String("paste ")) || !line.contains(QLatin1String("http://"))) {
            std::fprintf(stderr, "no link in front: \"%s\"\n", qPrintable(line));
            return 1;
        }
        front.waitForLines(said + 2, 5000);
        runUntil([&] { return general.recordingState() == OmvoGeneralController::Idle; });

        const qsizetype before = recordings.size();
        if (!take(OmvoAudioController::kModeSave, timer))
            return 1;
        if (!runUntil([&] { return recordings.size() > before; }))
            return 1;
        toSaved.push_back(timer.nsecsElapsed() / 1e9);
        timer.start();
        std::optional<bool> uploaded;
        shell.sharing().uploadFile(recordings.recordingAtIndex(recordings.size() - 1), false,
                                   [&uploaded](bool ok) { uploaded = ok; });
        if (!runUntil([&] { return uploaded.has_value(); }) || !*uploaded) {
            std::fprintf(stderr, "the saved take was not uploaded\n");
            return 1;
        }
        upload.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::printf("%d takes of %d s; median seconds after the release of the button\n", takes,
                seconds);
    std::printf("record and upload: link in the application in front  %6.3f  (goal 0.3)\n",
                median(toLink));
    std::vector<double> both(toSaved.size());
    for (size_t i = 0; i < both.size(); ++i)
        both[i] = toSaved[i] + upload[i];
    std::printf("save, then upload: saved %6.3f + uploaded %6.3f = %6.3f\n", median(toSaved),
                median(upload), median(both));
    return 0;
}
