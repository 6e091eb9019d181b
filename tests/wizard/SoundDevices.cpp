/*
 * Adds microphones and outputs to the running sound server by loading PulseAudio modules with
 * pactl, and plays a square wave into a microphone. Loading a module prints its index, which is
 * kept beside the device's id, so that one device can be unloaded by its id and the rest when the
 * object goes. A microphone reads a FIFO, whose path is handed to a ToneFeeder that writes paced
 * samples from a thread of its own. The feeder has to be made after its source is loaded and has
 * to end before that source is unloaded.
 */
#include "SoundDevices.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The sources are loaded with this rate and the feeder paces its writes by it, so the two cannot
// drift apart.
constexpr int kRate = 44100;

QString properties(const QString &description, SoundDevices::Ids ids)
{
    QString text = QStringLiteral("device.description=\"%1\"").arg(description);
    // Ids of 0 and 0 are left out; others become four hex digits, so 0x000c is written 000c.
    if (ids.vendor || ids.product) {
        text += QStringLiteral(" device.vendor.id=%1 device.product.id=%2")
                    .arg(ids.vendor, 4, 16, QLatin1Char('0'))
                    .arg(ids.product, 4, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

SoundDevices::SoundDevices() : mFolder(TestEnvironment::makeFolder(QStringLiteral("sound")))
{
}

SoundDevices::~SoundDevices()
{
    // Run without pactl(), which would record a test failure when the server has stopped or
    // restarted and no longer knows these indexes.
    for (auto module = mModules.rbegin(); module != mModules.rend(); ++module)
        QProcess::execute(QStringLiteral("pactl"),
                          {QStringLiteral("unload-module"), module->index});
}

QString SoundDevices::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool ended = process.waitForFinished(10000);
    EXPECT_TRUE(ended && process.exitCode() == 0)
        << "pactl " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString SoundDevices::defaultSource()
{
    return pactl({QStringLiteral("get-default-source")});
}

QString SoundDevices::defaultSink()
{
    return pactl({QStringLiteral("get-default-sink")});
}

QString SoundDevices::addSource(const QByteArray &id, const QString &description, Ids ids)
{
    const QString fifo =
        mFolder + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".fifo");
    const QString index =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
               QStringLiteral("source_name=") + QString::fromLatin1(id),
               QStringLiteral("file=") + fifo, QStringLiteral("format=s16le"),
               QStringLiteral("rate=%1").arg(kRate), QStringLiteral("channels=1"),
               QStringLiteral("source_properties='%1'").arg(properties(description, ids))});
    mModules.append({id, index});
    return fifo;
}

void SoundDevices::addSink(const QByteArray &id, const QString &description, Ids ids, int channels)
{
    const QString index =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
               QStringLiteral("sink_name=") + QString::fromLatin1(id),
               QStringLiteral("rate=%1").arg(kRate), QStringLiteral("channels=%1").arg(channels),
               QStringLiteral("sink_properties='%1'").arg(properties(description, ids))});
    mModules.append({id, index});
}

void SoundDevices::remove(const QByteArray &id)
{
    for (qsizetype i = 0; i < mModules.size(); ++i) {
        if (mModules.at(i).device == id) {
            pactl({QStringLiteral("unload-module"), mModules.at(i).index});
            // Forgotten here, so that the destructor does not unload the same index a second time.
            mModules.removeAt(i);
            return;
        }
    }
    ADD_FAILURE() << "no device " << id.toStdString();
}

ToneFeeder::ToneFeeder(const QString &fifo)
{
    // The source holds its FIFO open for reading, so this does not wait.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << fifo.toStdString();
    if (fd >= 0)
        mThread = std::thread([this, fd] { run(fd); });
}

ToneFeeder::~ToneFeeder()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

// 5 ms at a time, each written when its time has come: a microphone's pace.
void ToneFeeder::run(int fd)
{
    // 44100 / 200 gives 220 samples, which hold ten half periods of 22.
    constexpr int kChunk = kRate / 200;
    constexpr int kHalfPeriod = 22; // about 1 kHz
    std::vector<int16_t> chunk(kChunk);
    auto due = std::chrono::steady_clock::now();
    long long written = 0;
    while (!mStop) {
        const auto value = static_cast<int16_t>(std::lround(mAmplitude.load() * 32767.0));
        for (int i = 0; i < kChunk; ++i, ++written)
            chunk[i] = (written / kHalfPeriod) % 2 ? static_cast<int16_t>(-value) : value;
        if (::write(fd, chunk.data(), chunk.size() * sizeof(int16_t)) < 0)
            break;
        // Counted on from the last due time and not from now, so that a late write does not slow
        // the pace; 220 samples add 4988 microseconds.
        due += std::chrono::microseconds(1000000LL * kChunk / kRate);
        std::this_thread::sleep_until(due);
    }
    ::close(fd);
}
