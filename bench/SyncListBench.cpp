// The synchronisation list for many uploaded recordings against kwibbel-server on loopback:
// every recording's title is asked of the server, as the Sync button does before its dialog
// shows. Every recording's local file is missing, so each one becomes a row. Prints the median
// time of several rounds beside the goal of 1 s for 1,000 recordings. The uploads before the
// measure take minutes: the server checks the account's password hash for every one.
//
//     ./build/bench/bench_sync_list [RECORDINGS] [ROUNDS]
#include "Dialogs.h"
#include "HttpUpload.h"
#include "KwibbelServerProcess.h"
#include "OmvoLoginController.h"
#include "OmvoRecordingsManager.h"
#include "RecordingSharing.h"
#include "RecordingSync.h"
#include "TestEnvironment.h"
#include "WaitPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

// Nobody answers: a benchmark shows nothing.
class SilentDialogs : public Dialogs
{
public:
    using Dialogs::alert;
    void alert(const QString &, const QString &message, const QString &, QObject *,
               std::function<void()> closed) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(message));
        closed();
    }
    void question(const QString &, const QString &, const QString &, const QString &, QObject *,
                  Answered answered) override
    {
        answered(false);
    }
    void chooseFolder(const Chooser &, QObject *, Chosen chosen) override { chosen(std::nullopt); }
    void chooseFile(const Chooser &, QObject *, Chosen chosen) override { chosen(std::nullopt); }
    void chooseSaveFile(const Chooser &, const QString &, QObject *, Chosen chosen) override
    {
        chosen(std::nullopt);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [RECORDINGS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    TestEnvironment::isolate();

    KwibbelServerProcess server;
    QString userId;
    try {
        userId = server.addUser(QStringLiteral("bench"), QStringLiteral("pw"));
        server.start();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kwibbel-server does not start: %s\n", error.what());
        return 1;
    }

    // The recordings, uploaded once; their local files are then gone.
    const QString take = TestEnvironment::root() + QStringLiteral("/take.mp3");
    QFile file(take);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'a')) != 4096)
        return 1;
    file.close();
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    for (int i = 0; i < count; ++i) {
        HttpUpload upload;
        upload.initWithURL(server.endpoint(), userId, take, 1);
        upload.setCredentials(QStringLiteral("bench"), QStringLiteral("pw"));
        const QString link = upload.uploadFileInternal();
        if (!link.contains(QLatin1String("id="))) {
            std::fprintf(stderr, "upload %d: %s\n", i, qPrintable(link));
            return 1;
        }
        recordings.addRecording(std::make_shared<OmvoRecording>(
            TestEnvironment::root() + QStringLiteral("/gone%1.mp3").arg(i), server.host(), userId,
            link));
    }

    SilentDialogs dialogs;
    OmvoLoginController login(dialogs, WaitPanel::inPlace());
    RecordingSharing sharing(recordings, login, dialogs, WaitPanel::inPlace());
    RecordingSync sync(recordings, sharing, dialogs, WaitPanel::inPlace());
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The command line's panel: the list is there when the call returns.
        sync.createSyncList([](bool) {});
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (sync.syncList().size() != count) {
            std::fprintf(stderr, "round %d: %lld rows instead of %d\n", round,
                         static_cast<long long>(sync.syncList().size()), count);
            return 1;
        }
    }
    std::printf("sync list of %d uploaded recordings (every title asked of kwibbel-server), "
                "median of %d: %.1f ms (best %.1f ms; goal <= 1000 ms for 1,000)\n",
                count, rounds, median(times), *std::min_element(times.begin(), times.end()));
    return 0;
}
