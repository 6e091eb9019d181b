// Capture from a private PulseAudio server whose default input is a pipe source named like
// the catalogue's device: the samples written into it must come back in the capture file.
#include "AudioCapture.h"
#include "AudioSystem.h"
#include "AudioTestFiles.h"
#include "DefaultInput.h"
#include "Encoders.h"
#include "OmvoHIDUtils.h"
#include "PulseTestInput.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <gmock/gmock.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

using namespace AudioTestFiles;
using testing::HasSubstr;

namespace {

constexpr size_t kBufferFrames = 32768;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

std::vector<int16_t> samplesAtDataOffset(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> samples;
    for (qsizetype at = 4096; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<int16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                               static_cast<uint8_t>(bytes[at + 1])));
    }
    return samples;
}

double peakOf(const std::vector<int16_t> &samples)
{
    int peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

std::vector<int16_t> scaled(const std::vector<int16_t> &samples, double gain)
{
    std::vector<int16_t> result;
    for (int16_t sample : samples) {
        const double value = gain == 0 ? sample : std::round(sample * gain);
        result.push_back(static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)));
    }
    return result;
}

// Starts a capture and waits until its record stream runs: what is fed after that is in the
// take.
int startCapture(const QString &path, double gain)
{
    wait_for_sound_server();
    const int started = start_recording(encoded(path).constData(), gain);
    return started ? started : wait_for_capture_start();
}

struct GainCase
{
    const char *name;
    double gain;
    double peak; // of the input sine, in 16-bit steps
};

class CaptureGainTest : public testing::TestWithParam<GainCase>
{
};

} // namespace

// Three full buffers and a partial one: the full ones are on disk at offset 4096 while capture
// runs, and after stop the file holds every frame, scaled and limited, with the final length.
TEST_P(CaptureGainTest, capturesEveryFrameScaledAndLimited)
{
    const GainCase &c = GetParam();
    const uint32_t rate = PulseTestInput::rate();
    const auto input = sine(3 * kBufferFrames + 1234, rate, 441, c.peak);
    const auto expected = scaled(input, c.gain);
    const QString path = TestEnvironment::makeFolder(QStringLiteral("gain")) + "/_temporary.aiff";

    ASSERT_EQ(startCapture(path, c.gain), 0);
    PulseTestInput::feed(input);
    const auto whileRunning = samplesAtDataOffset(path);
    stop_recording();

    if (TestEnvironment::onPipeWire()) {
        // PipeWire resamples through its 48 kHz graph and fills an empty pipe with silence: the
        // take holds the signal, scaled and limited, but not the same samples.
        const SoundFile file = readWithSndfile(path);
        ASSERT_TRUE(file.opened);
        EXPECT_GE(file.samples.size(), expected.size());
        EXPECT_NEAR(peakOf(file.samples), peakOf(expected), 0.03 * peakOf(expected));
        return;
    }
    ASSERT_GE(whileRunning.size(), 3 * kBufferFrames);
    EXPECT_TRUE(std::equal(whileRunning.begin(), whileRunning.begin() + 3 * kBufferFrames,
                           expected.begin()));
    const auto captured = samplesAtDataOffset(path);
    ASSERT_EQ(captured.size(), expected.size());
    const auto mismatch = std::mismatch(captured.begin(), captured.end(), expected.begin());
    EXPECT_EQ(mismatch.first, captured.end())
        << "first difference at frame " << mismatch.first - captured.begin();
    const SoundFile file = readWithSndfile(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    EXPECT_EQ(file.rate, static_cast<int>(rate));
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.samples, expected);
}

INSTANTIATE_TEST_SUITE_P(Gains, CaptureGainTest,
                         testing::Values(GainCase{"unscaled", 0.0, 12000},
                                         GainCase{"doubled", 2.0, 12000},
                                         GainCase{"doubledBeyondFullScale", 2.0, 30000}),
                         [](const auto &instance) { return instance.param.name; });

TEST(CaptureTest, replacesALeftoverFile)
{
    const QString path = TestEnvironment::writeFile(
        TestEnvironment::root() + "/leftover/_temporary.aiff", QByteArray(200000, 'x'));
    const auto input = sine(1000, PulseTestInput::rate(), 300, 5000);

    ASSERT_EQ(startCapture(path, 0), 0);
    PulseTestInput::feed(input);
    stop_recording();

    if (TestEnvironment::onPipeWire()) {
        // Resampled and padded with silence there: a new take, not the same samples.
        const SoundFile file = readWithSndfile(path);
        ASSERT_TRUE(file.opened);
        EXPECT_GE(file.samples.size(), input.size());
        EXPECT_EQ(QFile(path).size(), 4096 + 2 * qint64(file.samples.size()));
        return;
    }
    EXPECT_EQ(QFile(path).size(), 4096 + 2 * 1000);
    EXPECT_EQ(readWithSndfile(path).samples, input);
}

// The gain is applied once, while capturing: the WAV encoded afterwards is not scaled again.
TEST(CaptureTest, wavOfAScaledTakeIsNotScaledAgain)
{
    const uint32_t rate = PulseTestInput::rate();
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("wav"));
    ASSERT_EQ(startCapture(folder + "/take.aiff", 2.0), 0);
    PulseTestInput::feed(sine(rate, rate, 500, 4000));
    stop_recording();

    ASSERT_EQ(encode_file_to_wav_hq(encoded(folder + "/take.aiff").constData(),
                                    encoded(folder + "/take.wav").constData()),
              0);
    const SoundFile wav = readWithSndfile(folder + "/take.wav");
    ASSERT_EQ(wav.rate, 22050);
    const int16_t peak = *std::max_element(wav.samples.begin(), wav.samples.end());
    // PipeWire's resampling overshoots by a few percent; scaled twice would be 16000.
    EXPECT_NEAR(peak, 8000, TestEnvironment::onPipeWire() ? 400 : 80);
}

TEST(CaptureTest, missingFolderFailsWithTheSystemsCode)
{
    const QString path = TestEnvironment::root() + "/no/such/folder/_temporary.aiff";
    wait_for_sound_server();
    testing::internal::CaptureStderr();
    const int result = start_recording(encoded(path).constData(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, ENOENT);
    EXPECT_THAT(errors, testing::StartsWith("Error: creating the capture file"));
    EXPECT_THAT(errors, testing::EndsWith(" (2)\n"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(CaptureTest, defaultInputQueriesUseTheCatalogue)
{
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    wait_for_sound_server();
    EXPECT_TRUE(isDefaultInputOmvo());
    EXPECT_EQ(getPremultiply(),
              OmvoHIDUtils::getPremultiply(QString::fromUtf8(Variant::kDeviceLabel)).value());

    // The monitor of the speaker is an input the catalogue does not know.
    ASSERT_TRUE(PulseTestInput::setDefaultSource(QStringLiteral("spk.monitor")));
    const auto restore =
        qScopeGuard([] { PulseTestInput::setDefaultSource(QStringLiteral("mic")); });
    wait_for_sound_server();
    EXPECT_FALSE(isDefaultInputOmvo());
    EXPECT_EQ(getPremultiply(), 0.0);
    OmvoHIDUtils::discardCatalogue();
}

struct UsbIdCase
{
    const char *label;
    bool catalogueIds; // the ids of the catalogue's product row, else ids of no row
    bool isProduct;
};

class UsbIdTest : public testing::TestWithParam<UsbIdCase>
{
};

// A real USB microphone carries the USB id database's name, not the product's: the catalogue
// row is found by the vendor and product id the sound server lists for it.
TEST_P(UsbIdTest, defaultInputIsMatchedByItsUsbIds)
{
    const UsbIdCase &c = GetParam();
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    const auto rows = OmvoHIDUtils::catalogueEntries();
    const auto product = std::find_if(rows.begin(), rows.end(), [](const CatalogueEntry &row) {
        return row.name == Variant::kDeviceLabel && row.preMultiply;
    });
    ASSERT_NE(product, rows.end());
    const int vendor = c.catalogueIds ? product->vendorID : 0x1d6b;
    const int model = c.catalogueIds ? product->productID : 0x0104;

    const QString fifo = TestEnvironment::root() + QStringLiteral("/usb-%1.fifo").arg(c.label);
    QProcess load;
    load.start(QStringLiteral("pactl"),
               {"load-module", "module-pipe-source",
                QStringLiteral("source_name=usb-%1").arg(c.label), "file=" + fifo, "format=s16le",
                "rate=44100", "channels=1",
                // The whole list in single quotes: the module reads it as one value.
                QStringLiteral("source_properties='device.description=\"USB Audio Device\" "
                               "device.product.name=\"Audio Adapter\" "
                               "device.vendor.id=%1 device.product.id=%2'")
                    .arg(vendor, 4, 16, QLatin1Char('0'))
                    .arg(model, 4, 16, QLatin1Char('0'))});
    ASSERT_TRUE(load.waitForFinished(10000));
    ASSERT_EQ(load.exitCode(), 0) << load.readAllStandardError().toStdString();
    const QByteArray module = load.readAllStandardOutput().trimmed();

    ASSERT_TRUE(PulseTestInput::setDefaultSource(QStringLiteral("usb-%1").arg(c.label)));
    wait_for_sound_server();
    const bool known = isDefaultInputOmvo();
    const double gain = getPremultiply();
    ASSERT_TRUE(PulseTestInput::setDefaultSource(QStringLiteral("mic")));
    QProcess::execute(QStringLiteral("pactl"), {"unload-module", QString::fromLatin1(module)});
    OmvoHIDUtils::discardCatalogue();

    EXPECT_EQ(known, c.isProduct);
    EXPECT_EQ(gain, c.isProduct ? *product->preMultiply : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Ids, UsbIdTest,
                         testing::Values(UsbIdCase{"product", true, true},
                                         UsbIdCase{"other", false, false}),
                         [](const auto &instance) { return std::string(instance.param.label); });

// Run without a server (PULSE_SERVER names a socket where none is): the program's one
// connection is made on first use.
TEST(NoSoundServerCaptureTest, missingServerIsAnErrorNotAHang)
{
    ASSERT_TRUE(OmvoHIDUtils::loadCatalogue());
    const QString path = TestEnvironment::root() + "/noserver.aiff";

    testing::internal::CaptureStderr();
    const int result = start_recording(encoded(path).constData(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    const bool known = isDefaultInputOmvo();
    const double gain = getPremultiply();
    OmvoHIDUtils::discardCatalogue();

    EXPECT_EQ(result, 6); // the server's "Connection refused"
    EXPECT_EQ(errors, "Error: connecting to the sound server: Connection refused (6)\n");
    EXPECT_FALSE(known);
    EXPECT_EQ(gain, 0.0);
}
