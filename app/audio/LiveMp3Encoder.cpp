#include "LiveMp3Encoder.h"

#include "RateConverter.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kCopyBytes = 65536;

QString errnoText(const char *step)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

LiveMp3Encoder::LiveMp3Encoder(LameEncoder::Quality quality) : mLame(quality)
{
    if (mLame.status() != 0) {
        fail(QStringLiteral("LAME refused its settings (%1)").arg(mLame.status()));
        return;
    }
    mEncoded.reset(std::tmpfile());
    if (!mEncoded)
        fail(errnoText("making a temporary file"));
}

LiveMp3Encoder::~LiveMp3Encoder() = default;

void LiveMp3Encoder::captured(const int16_t *samples, size_t frames, uint32_t rate)
{
    if (!mFailure.isEmpty() || frames == 0)
        return;
    QString error;
    if (!mConverter) {
        mRate = rate;
        mConverter = RateConverter::create(rate, mLame.inputRate(), &error);
        if (!mConverter) {
            fail(error);
            return;
        }
    }
    if (rate != mRate) {
        fail(QStringLiteral("the capture changed its rate"));
        return;
    }
    // As libsndfile reads the capture file's 16-bit samples.
    mInput.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        mInput[i] = static_cast<float>(samples[i]) * (1.0f / 32768.0f);
    if (!mConverter->convert(mInput.data(), frames, mSamples, &error)) {
        fail(error);
        return;
    }
    if (encodeSamples())
        mFramesEncoded += frames;
}

bool LiveMp3Encoder::finish(const QByteArray &outputPath, QString *why)
{
    const bool done = [&] {
        if (!mFailure.isEmpty())
            return false;
        if (!mEnded)
            return fail(QStringLiteral("the capture has not ended"));
        QString error;
        if (mConverter && (!mConverter->finish(mSamples, &error) || !encodeSamples()))
            return error.isEmpty() ? false : fail(error);
        const int bytes = mLame.flush();
        if (bytes < 0)
            return fail(QStringLiteral("lame_encode_flush: %1").arg(bytes));
        return append(mLame.bytes(), static_cast<size_t>(bytes)) && writeOutput(outputPath);
    }();
    *why = mFailure;
    return done;
}

bool LiveMp3Encoder::encodeSamples()
{
    const int result = mLame.encodeAll(
        mSamples.data(), mSamples.size(),
        [this](const unsigned char *bytes, size_t size) { return append(bytes, size); });
    if (result < 0)
        return fail(QStringLiteral("lame_encode_buffer: %1").arg(result));
    mSamples.clear();
    return result == 0;
}

bool LiveMp3Encoder::append(const unsigned char *bytes, size_t size)
{
    if (size > 0 && std::fwrite(bytes, 1, size, mEncoded.get()) != size)
        return fail(errnoText("writing the temporary file"));
    return true;
}

bool LiveMp3Encoder::fail(const QString &why)
{
    if (mFailure.isEmpty())
        mFailure = why;
    return false;
}

bool LiveMp3Encoder::writeOutput(const QByteArray &outputPath)
{
    // Readable too: LAME reads the stream back to complete its tag.
    StdioFile output(std::fopen(outputPath.constData(), "w+b"));
    if (!output)
        return fail(errnoText("opening the MP3 file"));
    std::rewind(mEncoded.get());
    std::vector<unsigned char> bytes(kCopyBytes);
    size_t got = 0;
    while ((got = std::fread(bytes.data(), 1, bytes.size(), mEncoded.get())) > 0) {
        if (std::fwrite(bytes.data(), 1, got, output.get()) != got)
            return fail(errnoText("writing the MP3 file"));
    }
    if (std::ferror(mEncoded.get()))
        return fail(errnoText("reading the temporary file"));
    mLame.writeTag(output.get());
    if (std::fclose(output.release()) != 0)
        return fail(errnoText("writing the MP3 file"));
    return true;
}
