// Time from stopRecording to the recording being encoded, in the recordings list and saved, for a
// 60-second take at 44.1 kHz in each encoding, with the Recordings page refreshed as in the
// program. Each take is a real capture from the private sound server's test input, which takes
// the minute of samples at about ten times its real pace, so a take lasts some 6 s; an MP3 take
// is encoded while it is captured, as in the program.
// Run: tests/support/with-pulse build/bench/bench_take_delivery [REPEATS]
#include "AudioCapture.h"
#include "AudioTestFiles.h"
#include "Mp3Info.h"
#include "OmvoAudioController.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "PulseTestInput.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "WaitPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The length of the recording, to show that the take was the whole minute.
double takeSeconds(const QString &path)
{
    if (path.endsWith(QStringLiteral(".mp3")))
        return GetMp3FileDuration(QFile::encodeName(path).constData());
    const AudioTestFiles::SoundFile wav = AudioTestFiles::readWithSndfile(path);
    return wav.rate > 0 ? double(wav.samples.size()) / wav.rate : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const QString folder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
    const uint32_t rate = PulseTestInput::rate();
    const std::vector<int16_t> minute = AudioTestFiles::sine(60 * rate, rate, 440, 8000);

    ScriptedDialogs dialogs;
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    QWidget page;
    RecordingDelivery delivery(recordings, dialogs);
    OmvoLoginController login(dialogs, WaitPanel::inPlace());
    RecordingSharing sharing(recordings, login, dialogs, WaitPanel::inPlace());
    OmvoRecordingsController recordingsPage(&page, delivery, sharing);
    OmvoAudioController::Neighbours neighbours;
    neighbours.recordingStarted = [] {};
    neighbours.recordingStopped = [] {};
    neighbours.createOutputPath = [&](const Take &take) {
        return take.newOutputPath(delivery.recordings().paths());
    };
    neighbours.refreshRecordingsList = [&] { recordingsPage.refreshRecordingsList(); };
    neighbours.attachFile = &RecordingDelivery::attachFile;
    OmvoAudioController audio(std::move(neighbours), dialogs);
    // The controller connects in the background.
    wait_for_sound_server();

    struct Encoding
    {
        int value;
        const char *name;
    };
    std::printf("60 s take at %u Hz, %d repeats; seconds from stopRecording to saved\n", rate,
                repeats);
    std::printf("%-10s %8s %8s %8s %8s\n", "encoding", "min", "median", "max", "take s");
    // Counter names, so that takes of one second do not replace each other.
    OmvoPrefs::setInt(1, OmvoPrefs::kFileNameFormat);
    for (const Encoding &encoding :
         {Encoding{1, "MP3"}, Encoding{3, "MP3 HQ"}, Encoding{0, "WAV"}, Encoding{2, "WAV HQ"}}) {
        OmvoPrefs::setInt(encoding.value, OmvoPrefs::kAudioEncoding);
        std::vector<double> seconds;
        for (int i = 0; i < repeats; ++i) {
            int err = audio.startRecording(0);
            if (err == 0)
                err = wait_for_capture_start();
            if (err != 0) {
                std::fprintf(stderr, "capture did not start: %d (run under with-pulse)\n", err);
                return 1;
            }
            PulseTestInput::feed(minute);
            const qsizetype before = recordings.size();
            QElapsedTimer timer;
            timer.start();
            audio.stopRecording(0);
            seconds.push_back(timer.nsecsElapsed() / 1e9);
            if (recordings.size() != before + 1) {
                std::fprintf(stderr, "the take was not listed\n");
                return 1;
            }
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("%-10s %8.3f %8.3f %8.3f %8.1f\n", encoding.name, seconds.front(),
                    seconds[seconds.size() / 2], seconds.back(),
                    takeSeconds(recordings.recordingAtIndex(recordings.size() - 1)->fpath()));
    }
    return 0;
}
