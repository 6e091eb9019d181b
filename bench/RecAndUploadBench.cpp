// Record and upload against kwibbel-server on loopback: the time from the stop of a take to its
// link on the clipboard and the recording in the recordings list, beside the time the same take
// needs by Save then Upload of the whole file; and the worker's CPU time per second of take.
// The capture file is written as capture writes it (buffers of 32768 frames at 44100 Hz), SPEED
// times faster than real time, so a long take does not take as long to measure.
//
//     build/bench/bench_rec_and_upload [MINUTES] [SPEED]      (5 minutes, 10 times real time)
#include "AiffCaptureFile.h"
#include "Encoders.h"
#include "HttpUpload.h"
#include "KwibbelServerProcess.h"
#include "Mp3Info.h"
#include "OmvoLoginController.h"
#include "OmvoRecordingsManager.h"
#include "RecAndUploadWorker.h"
#include "RecordingDelivery.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
    const double speed = argc > 2 ? std::atof(argv[2]) : 10.0;
    constexpr uint32_t kRate = 44100;
    constexpr size_t kBuffer = 32768;

    KwibbelServerProcess kwibbel;
    const QString userId = kwibbel.addUser(QStringLiteral("bench"), QStringLiteral("pw"));
    kwibbel.start();
    const RecAndUploadWorker::Account account{kwibbel.host(), userId, QStringLiteral("bench"),
                                              QStringLiteral("pw")};
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("takes"));
    const QString capturePath = folder + QStringLiteral("/_temporary.aiff");
    const QString totalPath = folder + QStringLiteral("/vm1.mp3");

    RecAndUploadWorker worker(totalPath, account, {});
    AiffCaptureFile capture(0, {worker.captureListener()});
    if (capture.create(QFile::encodeName(capturePath), kRate, kBuffer) != 0) {
        std::fprintf(stderr, "cannot create the capture file\n");
        return 1;
    }
    const double mainCpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const size_t buffers = size_t(minutes * 60 * kRate / kBuffer);
    const auto interval = std::chrono::duration<double>(double(kBuffer) / kRate / speed);
    std::vector<float> samples(kBuffer);
    uint64_t frame = 0;
    auto next = std::chrono::steady_clock::now();
    for (size_t b = 0; b < buffers; ++b) {
        for (float &sample : samples)
            sample = 0.3f * std::sin(2.0f * float(M_PI) * 440.0f * float(frame++) / kRate);
        capture.write(samples.data(), kBuffer);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        std::this_thread::sleep_until(next);
    }
    capture.close();

    QElapsedTimer afterStop;
    afterStop.start();
    worker.request(RecAndUploadWorker::Finish);
    worker.waitForEnd();
    const RecAndUploadWorker::Result result = worker.result();
    ScriptedDialogs dialogs;
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    auto recording = std::make_shared<OmvoRecording>(totalPath, account.host, account.userId,
                                                     result.message.value_or(QString()));
    RecordingDelivery::copyLinkToClipboard(*recording);
    recordings.addRecording(recording);
    recordings.saveToPref();
    const double streamed = double(afterStop.nsecsElapsed()) / 1e6;
    const double workerCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore) -
                             (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuBefore);
    if (!result.message || result.exitWithError) {
        std::fprintf(stderr, "the upload failed: %s\n",
                     qPrintable(result.message.value_or(QStringLiteral("(no reply)"))));
        return 1;
    }

    // The same take by Save then Upload of the whole file.
    const QString saved = folder + QStringLiteral("/saved.mp3");
    QElapsedTimer whole;
    whole.start();
    encode_file_to_mp3(QFile::encodeName(capturePath).constData(),
                       QFile::encodeName(saved).constData());
    HttpUpload upload;
    upload.initWithURL(kwibbel.endpoint(), userId, saved,
                       GetMp3FileDuration(QFile::encodeName(saved).constData()));
    upload.setCredentials(account.user, account.password);
    const QString link = upload.uploadFileInternal();
    const double saveThenUpload = double(whole.nsecsElapsed()) / 1e6;

    const double takeSeconds = double(buffers * kBuffer) / kRate;
    std::printf("take: %.0f s at 44100 Hz, written %.0f times faster than real time\n", takeSeconds,
                speed);
    std::printf("stop to link on the clipboard and listed: %.1f ms (goal: at most 300 ms)\n",
                streamed);
    std::printf("the same take by Save then Upload:       %.1f ms (%s)\n", saveThenUpload,
                qPrintable(link.left(40)));
    std::printf("worker CPU: %.2f s for %.0f s of take = %.2f %% of one core in real time "
                "(goal: under 2 %%)\n",
                workerCpu, takeSeconds, 100.0 * workerCpu / takeSeconds);
    return 0;
}
