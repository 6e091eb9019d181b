/*
 * Measures the level of an input for a limited time and prints one figure per buffer, then the
 * maximum. The record stream's callback computes each level and pushes it into a queue; the main
 * thread empties the queue about every 50 ms and does the printing. The catalogue is needed only
 * beforehand, to choose the device and its gain.
 */
#include "AudioSystem.h"
#include "CliCommand.h"
#include "InputLevel.h"
#include "OmvoHIDUtils.h"
#include "ProductAudioDevice.h"
#include "Variant.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Options
{
    // Fractions are accepted, such as 0.5.
    double seconds = 5;
    bool defaultInput = false;
};

bool parse(const QStringList &args, Options *options)
{
    // The value after --seconds is consumed by the ++i below. A --seconds with nothing after it
    // falls through to the last branch and is refused like an unknown argument.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--default")) {
            options->defaultInput = true;
        } else if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size()) {
            bool ok = false;
            options->seconds = args.at(++i).toDouble(&ok);
            if (!ok || options->seconds <= 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The levels the record stream's thread computed, taken over by the main thread to print.
class LevelQueue
{
public:
    void push(float level)
    {
        std::lock_guard lock(mMutex);
        mLevels.push_back(level);
    }
    std::vector<float> take()
    {
        std::lock_guard lock(mMutex);
        // Swaps in an empty vector under the lock, so the slow printing happens without holding up
        // the thread that pushes.
        return std::exchange(mLevels, {});
    }

private:
    std::mutex mMutex;
    std::vector<float> mLevels;
};

// Raises *loudest across calls; the caller sets its starting value once.
void printLevels(const std::vector<float> &levels, float *loudest)
{
    for (float level : levels) {
        Cli::print(QString::number(level, 'f', 3));
        *loudest = std::max(*loudest, level);
    }
}

} // namespace

int levelCommand(const QStringList &args)
{
    Options options;
    if (!parse(args, &options))
        return Cli::fail(QStringLiteral("usage: level [--seconds N] [--default]"));
    AudioError error;
    const auto system = AudioSystem::connect(&error);
    if (system)
        error = system->waitUntilConnected();
    if (!error.ok())
        return Cli::fail(error.text);
    OmvoHIDUtils::loadCatalogue();
    ProductAudioDevice::Match match;
    if (options.defaultInput) {
        const auto device = system->defaultMicrophone(&error);
        if (!device)
            return Cli::fail(error.text);
        const QString name = ProductAudioDevice::catalogueName(*device);
        // The default input need not be a product device, so its gain is looked up by name here
        // instead of coming from findOmvoDevice().
        match = {*device, name, OmvoHIDUtils::getPremultiply(name)};
    } else if (const int32_t status =
                   ProductAudioDevice::findOmvoDevice(*system, AudioSide::Input, &match, &error);
               status != 0) {
        // Status -1 means that no device matched and has its own text; other failures are
        // described by error.
        return Cli::fail(status == -1 ? QStringLiteral("no product device among the inputs of "
                                                       "the sound server (see 'devices')")
                                      : error.text);
    }
    OmvoHIDUtils::discardCatalogue();

    // 0 is passed on when there is no gain for the device.
    const float gain = static_cast<float>(match.premultiply.value_or(0.0));
    // Declared before the stream, and so destroyed after it: the callback keeps a reference to the
    // queue.
    LevelQueue queue;
    auto stream = system->openRecordStream(
        match.device,
        [&queue, gain](const float *samples, size_t frames) {
            queue.push(InputLevel::level(samples, frames, gain));
        },
        &error);
    if (stream)
        error = stream->waitUntilStarted();
    if (!error.ok())
        return Cli::fail(error.text);
    // Goes to standard error, so standard output carries only the figures.
    std::fprintf(stderr, "%s: the level of each buffer of \"%s\"\n", Variant::kCliName,
                 match.name.toLocal8Bit().constData());

    float loudest = 0;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int64_t>(options.seconds * 1000));
    // The time is checked before each sleep, so the loop can run over by about one step: 0.12
    // seconds becomes 120 ms, and the rounds starting near 0, 50 and 100 ms end near 150 ms.
    while (std::chrono::steady_clock::now() < end) {
        QThread::msleep(50);
        printLevels(queue.take(), &loudest);
        // Lets a reader on a pipe see the levels as they arrive.
        std::fflush(stdout);
    }
    stream->stop();
    // Takes the levels pushed since the last round, so they count towards the maximum too.
    printLevels(queue.take(), &loudest);
    Cli::print(QStringLiteral("max %1").arg(loudest, 0, 'f', 3));
    return 0;
}
