// Wall time of the MP3 encoders against the lame program doing the same job on the same file,
// side by side in one run: a 10-minute 44.1 kHz mono capture file of a speech-like signal,
// resampled to 11025 (normal) and 22050 Hz (high quality), mono, quality 2, the same bitrate
// modes. Prints the times and the ratio ours / lame, which must stay at most 1.0.
#include "AiffCaptureFile.h"
#include "Encoders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;

// Voiced stretches (a wandering pitch with harmonics and a syllable envelope) between pauses,
// with a little noise: enough like speech to keep the encoder's choices realistic.
std::vector<float> speechLike(size_t frames)
{
    std::vector<float> samples(frames);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double pitch = 140 + 30 * std::sin(2 * std::numbers::pi * 0.7 * t);
        phase += 2 * std::numbers::pi * pitch / kRate;
        const double syllable = std::max(0.0, std::sin(2 * std::numbers::pi * 3.1 * t));
        const double talking = std::fmod(t, 6.0) < 4.5 ? 1.0 : 0.0;
        double voice = 0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            voice += std::sin(harmonic * phase) / harmonic;
        samples[i] = static_cast<float>(0.25 * voice * syllable * talking) + noise(random);
    }
    return samples;
}

double secondsOf(const std::function<bool()> &job)
{
    QElapsedTimer timer;
    timer.start();
    if (!job()) {
        std::fprintf(stderr, "the job failed\n");
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("take.aiff"));
    {
        auto samples = speechLike(static_cast<size_t>(minutes) * 60 * kRate);
        AiffCaptureFile file;
        if (file.create(QFile::encodeName(input), kRate, samples.size()) != 0 ||
            file.write(samples.data(), samples.size()) != 0 || file.close() != 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
            return 1;
        }
    }

    const struct
    {
        const char *name;
        int (*encode)(const char *, const char *);
        QStringList lameArguments;
    } jobs[] = {
        {"mp3 (11025 Hz, CBR)",
         encode_file_to_mp3,
         {"--quiet", "-m", "m", "-q", "2", "--resample", "11.025"}},
        {"mp3 hq (22050 Hz, ABR 8..24)",
         encode_file_to_mp3_hq,
         {"--quiet", "-m", "m", "-q", "2", "--resample", "22.05", "--abr", "24", "-b", "8", "-B",
          "24", "-V", "9"}},
    };
    std::printf("%d-minute 44.1 kHz mono capture file\n", minutes);
    std::printf("%-30s %10s %10s %8s %12s %12s\n", "encoder", "ours s", "lame s", "ratio",
                "ours bytes", "lame bytes");
    bool withinGoal = true;
    for (const auto &job : jobs) {
        const QString ours = folder.filePath(QStringLiteral("ours.mp3"));
        const QString theirs = folder.filePath(QStringLiteral("lame.mp3"));
        const double oursSeconds = secondsOf([&] {
            return job.encode(QFile::encodeName(input).constData(),
                              QFile::encodeName(ours).constData()) == 0;
        });
        const double lameSeconds = secondsOf([&] {
            return QProcess::execute(QStringLiteral("lame"),
                                     job.lameArguments + QStringList{input, theirs}) == 0;
        });
        const double ratio = oursSeconds / lameSeconds;
        withinGoal = withinGoal && ratio <= 1.0;
        std::printf("%-30s %10.2f %10.2f %8.3f %12lld %12lld\n", job.name, oursSeconds, lameSeconds,
                    ratio, QFile(ours).size(), QFile(theirs).size());
    }
    std::printf("goal ratio <= 1.0: %s\n", withinGoal ? "met" : "NOT met");
    return withinGoal ? 0 : 1;
}
