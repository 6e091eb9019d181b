// Uploads against kwibbel-server on loopback: part uploads per second with 64 KiB parts, and
// the wall time of a whole upload of a 10 MB file beside `curl -F` of the same file to the
// same server (median of several rounds; curl's time includes starting the curl program).
// curl's own transfer time (-w %{time_total}) is shown too. Also the growth of the peak
// resident memory over the whole uploads, which stays far below
// the file's size because the file is streamed from disk.
//
//     ./build/bench/bench_upload [PARTS] [ROUNDS]
#include "HttpUpload.h"
#include "KwibbelServerProcess.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

bool writeRandomFile(const QString &path, qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // In small blocks, so that writing it does not raise the peak memory measured later.
    QRandomGenerator generator(7);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qsizetype written = 0; written < size; written += block.size()) {
        for (char &byte : block)
            byte = char(generator.generate());
        if (file.write(block.constData(), std::min(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool isLink(const QString &reply)
{
    return reply.contains(QLatin1String("/rec.aspx?id="));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int parts = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    TestEnvironment::isolate();

    KwibbelServerProcess server;
    QString userId;
    try {
        userId = server.addUser(QStringLiteral("bench"), QStringLiteral("bench password"));
        server.start({"--max-upload", "1000000000", "--max-parts", "1000000"});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kwibbel-server does not start: %s\n", error.what());
        return 1;
    }
    if (userId.isEmpty()) {
        std::fprintf(stderr, "kwibbel-server does not start: no user id\n");
        return 1;
    }
    // The server takes uploads only with the account's user name and password; libcurl sends
    // those of the address's user part as an HTTP Basic Authorization header, ours and curl's.
    const QString endpoint = QStringLiteral("http://bench:bench%20password@") + server.host() +
                             QStringLiteral("/omvomonitorserver/go.aspx");

    // Part uploads of one take.
    const QString part = TestEnvironment::root() + QStringLiteral("/part.mp3");
    const QString whole = TestEnvironment::root() + QStringLiteral("/whole.mp3");
    if (!writeRandomFile(part, 64 * 1024) || !writeRandomFile(whole, 10 * 1000 * 1000))
        return 1;
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QElapsedTimer timer;
    timer.start();
    for (int num = 0; num < parts; ++num) {
        HttpUpload upload;
        upload.initWithURL(endpoint, userId, QStringLiteral("take.mp3"), 60);
        upload.setRealFile(part, guid, num == parts - 1, num);
        const QString reply = upload.uploadFileInternal();
        if (reply.startsWith(QLatin1String("Error"), Qt::CaseInsensitive)) {
            std::fprintf(stderr, "part %d: %s\n", num, qPrintable(reply));
            return 1;
        }
    }
    const double partSeconds = timer.nsecsElapsed() / 1e9;

    // Whole uploads, ours and curl's, alternating so that both see the same machine.
    const long peakBefore = peakKiB();
    std::vector<double> ours, curls, curlTransfers;
    const QString url =
        endpoint + QStringLiteral("?mode=upl_rec&userid=%1&duration=600").arg(userId);
    for (int round = 0; round < rounds; ++round) {
        HttpUpload upload;
        upload.initWithURL(endpoint, userId, whole, 600);
        timer.restart();
        const QString reply = upload.uploadFileInternal();
        ours.push_back(timer.nsecsElapsed() / 1e6);

        QProcess curl;
        curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        timer.restart();
        curl.start(QStringLiteral("curl"),
                   {"-s", "-F", "sendfile=@" + whole, "-w", "\n%{time_total}", url});
        curl.waitForFinished(60000);
        curls.push_back(timer.nsecsElapsed() / 1e6);
        const QStringList curlOutput = QString::fromUtf8(curl.readAllStandardOutput()).split('\n');
        curlTransfers.push_back(curlOutput.last().toDouble() * 1000);
        if (!isLink(reply) || !isLink(curlOutput.first())) {
            std::fprintf(stderr, "a whole upload failed: %s\n", qPrintable(reply));
            return 1;
        }
    }
    const long peakGrowth = peakKiB() - peakBefore;

    std::printf("part uploads (64 KiB): %d parts in %.2f s = %.0f parts/s\n", parts, partSeconds,
                parts / partSeconds);
    std::printf("whole upload of 10 MB, median of %d: ours %.1f ms, curl -F %.1f ms "
                "(its own transfer time %.1f ms), ratio %.2f (goal <= 1.10)\n",
                rounds, median(ours), median(curls), median(curlTransfers),
                median(ours) / median(curls));
    std::printf("peak resident memory growth over the whole uploads: %ld KiB\n", peakGrowth);
    return 0;
}
