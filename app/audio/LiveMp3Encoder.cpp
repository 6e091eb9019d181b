/*
 * Encodes a take while it is captured and writes the MP3 file at the end. captured() feeds the
 * stream, whose sink, append(), collects the bytes in a temporary file; after captureEnded(),
 * finish() drains the stream and copies that file to the output path. The first failure is kept in
 * mFailure, and from then on blocks are ignored and finish() returns false.
 */
#include "LiveMp3Encoder.h"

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

// The sink holds this, so the object must stay where it was made; its deleted copy operations see
// to that.
LiveMp3Encoder::LiveMp3Encoder(LameEncoder::Quality quality)
    : mStream(quality, Mp3Stream::Resampling::Converter,
              [this](const unsigned char *bytes, size_t size) { return append(bytes, size); })
{
    if (mStream.status() != 0) {
        fail(QStringLiteral("LAME refused its settings (%1)").arg(mStream.status()));
        return;
    }
    mEncoded.reset(std::tmpfile());
    if (!mEncoded)
        fail(errnoText("making a temporary file"));
}

LiveMp3Encoder::~LiveMp3Encoder() = default;

void LiveMp3Encoder::captured(const int16_t *samples, size_t frames, uint32_t rate)
{
    if (mFailure.isEmpty() && !mStream.encode(samples, frames, rate))
        fail(mStream.error());
}

bool LiveMp3Encoder::finish(const QByteArray &outputPath, QString *why)
{
    // The lambda lets each early return still pass through the line that sets *why, which is empty
    // on success.
    const bool done = [&] {
        if (!mFailure.isEmpty())
            return false;
        if (!mEnded)
            return fail(QStringLiteral("the capture has not ended"));
        if (!mStream.finish())
            return fail(mStream.error());
        return writeOutput(outputPath);
    }();
    *why = mFailure;
    return done;
}

bool LiveMp3Encoder::append(const unsigned char *bytes, size_t size)
{
    if (size > 0 && std::fwrite(bytes, 1, size, mEncoded.get()) != size)
        return fail(errnoText("writing the temporary file"));
    return true;
}

bool LiveMp3Encoder::fail(const QString &why)
{
    // Only the first reason is kept: when append() fails, its errno text comes first and the
    // stream's own error, passed on by captured() or finish(), does not replace it.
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
    // The position is at the end after the writes, and C requires repositioning before a stream
    // that was written is read.
    std::rewind(mEncoded.get());
    std::vector<unsigned char> bytes(kCopyBytes);
    size_t got = 0;
    while ((got = std::fread(bytes.data(), 1, bytes.size(), mEncoded.get())) > 0) {
        if (std::fwrite(bytes.data(), 1, got, output.get()) != got)
            return fail(errnoText("writing the MP3 file"));
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(mEncoded.get()))
        return fail(errnoText("reading the temporary file"));
    // The tag comes after the copy, as LAME needs the whole stream in the file.
    mStream.writeTag(output.get());
    // Closed by hand because buffered bytes may fail to be written only now; release() keeps
    // StdioFile from closing it again.
    if (std::fclose(output.release()) != 0)
        return fail(errnoText("writing the MP3 file"));
    return true;
}
