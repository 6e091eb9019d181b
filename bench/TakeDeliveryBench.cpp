// Time from stopRecording to the recording being encoded, in the catalogue and saved, for a
// 60-second take at 44.1 kHz in each encoding, with the Recordings page refreshed as in the
// program. Each take is a real capture from the private sound server; just before the stop its
// file is replaced by a prepared 60-second capture file, so that no minute has to be waited for.
// Run: tests/support/with-pulse build/bench/bench_take_delivery [REPEATS]
#include "AudioTestFiles.h"
#include "OmvoAudioController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const QString folder = home.filePath(QStringLiteral("recordings"));
    QDir().mkpath(folder);
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    OmvoPrefs::setInt(0, OmvoPrefs::kMinimumRecordingTime);
    const QString take = home.filePath(QStringLiteral("minute.aiff"));
    constexpr uint32_t kRate = 44100;
    AudioTestFiles::writeCaptureFile(take, AudioTestFiles::sine(60 * kRate, kRate, 440, 8000),
                                     kRate);

    ScriptedDialogs dialogs;
    OmvoRecordingsManager &catalogue = OmvoRecordingsManager::sharedInstance();
    QWidget page;
    OmvoRecordingsController recordings(&page, catalogue, dialogs);
    OmvoAudioController::Neighbours neighbours;
    neighbours.recordingStarted = [] {};
    neighbours.recordingStopped = [] {};
    neighbours.createOutputPath = [&](int format) { return recordings.createOutputPath(format); };
    neighbours.refreshRecordingsList = [&] { recordings.refreshRecordingsList(); };
    neighbours.attachFile = &OmvoRecordingsController::attachFile;
    OmvoAudioController audio(std::move(neighbours), dialogs);
    const QString temporary = OmvoAudioController::temporaryPath();

    struct Encoding
    {
        int value;
        const char *name;
    };
    std::printf("60 s take at 44100 Hz, %d repeats; seconds from stopRecording to saved\n",
                repeats);
    std::printf("%-10s %8s %8s %8s\n", "encoding", "min", "median", "max");
    // Counter names, so that takes of one second do not replace each other.
    OmvoPrefs::setInt(1, OmvoPrefs::kFileNameFormat);
    for (const Encoding &encoding :
         {Encoding{1, "MP3"}, Encoding{3, "MP3 HQ"}, Encoding{0, "WAV"}, Encoding{2, "WAV HQ"}}) {
        OmvoPrefs::setInt(encoding.value, OmvoPrefs::kAudioEncoding);
        std::vector<double> seconds;
        for (int i = 0; i < repeats; ++i) {
            if (const int err = audio.startRecording(0)) {
                std::fprintf(stderr, "capture did not start: %d (run under with-pulse)\n", err);
                return 1;
            }
            QFile::remove(temporary + QStringLiteral(".new"));
            QFile::copy(take, temporary + QStringLiteral(".new"));
            // The capture keeps writing into the file it opened, which is no longer named.
            std::rename(QFile::encodeName(temporary + QStringLiteral(".new")).constData(),
                        QFile::encodeName(temporary).constData());
            const qsizetype before = catalogue.size();
            QElapsedTimer timer;
            timer.start();
            audio.stopRecording(0);
            seconds.push_back(timer.nsecsElapsed() / 1e9);
            if (catalogue.size() != before + 1) {
                std::fprintf(stderr, "the take was not catalogued\n");
                return 1;
            }
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("%-10s %8.3f %8.3f %8.3f\n", encoding.name, seconds.front(),
                    seconds[seconds.size() / 2], seconds.back());
    }
    return 0;
}
