// Time of one refresh of the recordings list (clear, stored list, folder scan) with
// 10,000 recordings stored and 10,000 files in the folder, as the recordings window does it.
//
//     ./build/bench/bench_recordings_refresh [COUNT]
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char *argv[])
{
    QTemporaryDir work;
    setenv("XDG_CONFIG_HOME", QFile::encodeName(work.path()).constData(), 1);
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    // Half the files sit in subfolders, as takes sorted by hand would.
    const QString folder = work.path() + QStringLiteral("/recordings");
    for (int i = 0; i < count; ++i) {
        const QString sub = i % 2 ? QStringLiteral("/%1").arg(i % 50) : QString();
        QDir().mkpath(folder + sub);
        QFile file(QStringLiteral("%1%2/vm%3.mp3").arg(folder, sub).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("ID3");
    }
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.refresh();
    recordings.saveToPref();
    OmvoPrefs::prefs().sync();

    std::vector<double> times;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        recordings.refresh();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (recordings.size() != count)
            return 2;
    }
    std::sort(times.begin(), times.end());
    std::printf("refresh of %d stored recordings and %d files: median %.1f ms, best %.1f ms, "
                "worst %.1f ms (goal: at most 100 ms)\n",
                count, count, times[times.size() / 2], times.front(), times.back());
    return 0;
}
