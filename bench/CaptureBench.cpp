// CPU time per minute of captured audio and resident memory after a 1-minute and a 10-minute
// take from the pipe source of a private PulseAudio server, fed about ten times faster than real
// time. Run under the server: tests/support/with-pulse build/bench/bench_capture
#include "AudioCapture.h"
#include "PulseTestInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <numbers>

#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const uint32_t rate = PulseTestInput::rate();
    // One minute of tone, fed again and again.
    std::vector<int16_t> minute(rate * 60);
    for (size_t i = 0; i < minute.size(); ++i)
        minute[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 220 * i / rate));

    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("_temporary.aiff")));
    std::printf("%-8s %14s %16s %14s\n", "take", "cpu s/minute", "resident KiB", "file frames");
    wait_for_sound_server();
    for (int minutes : {1, 10}) {
        const double cpuBefore = cpuSeconds();
        if (start_recording(path.constData(), 0) != 0 || wait_for_capture_start() != 0)
            return 1;
        for (int m = 0; m < minutes; ++m)
            PulseTestInput::feed(minute);
        stop_recording();
        const double cpu = cpuSeconds() - cpuBefore;
        const long frames = (QFile(QFile::decodeName(path)).size() - 4096) / 2;
        std::printf("%-8s %14.3f %16ld %14ld\n", qPrintable(QStringLiteral("%1 min").arg(minutes)),
                    cpu / minutes, residentKiB(), frames);
    }
    return 0;
}
