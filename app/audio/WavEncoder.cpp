/*
 * Reads the input as 16-bit samples at the requested rate and writes them block by block to a new
 * mono WAV file. Returns 0 on success, or 1 after printing the reason. The input is opened before
 * the old output is removed, so an input that cannot be opened leaves that file in place.
 */
#include "CodecFiles.h"

#include "AudioFileReader.h"
#include "StatusCode.h"

#include <QFile>

#include <sndfile.h>

#include <memory>

namespace {

constexpr size_t kBlockFrames = 4096;

struct SndfileCloser
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};

} // namespace

namespace CodecFiles {

int encodeWav(const char *inputPath, const char *outputPath, int rate)
{
    AudioFileReader::Failure failure;
    const auto reader = AudioFileReader::open(inputPath, rate, &failure);
    if (!reader) {
        failure.print();
        return 1;
    }
    // An existing file is replaced, not written over in place.
    QFile::remove(QFile::decodeName(outputPath));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    std::unique_ptr<SNDFILE, SndfileCloser> output(sf_open(outputPath, SFM_WRITE, &info));
    if (!output) {
        const QByteArray step =
            QStringLiteral("creating %1: %2")
                .arg(QFile::decodeName(outputPath), QString::fromUtf8(sf_strerror(nullptr)))
                .toLocal8Bit();
        // There is no handle after a failed open, so libsndfile is asked with a null one.
        StatusCode::printError(step.constData(), sf_error(nullptr));
        return 1;
    }
    // With one channel a frame is one sample, so 4096 frames fill the array exactly.
    int16_t samples[kBlockFrames];
    for (;;) {
        const long frames = reader->read(samples, kBlockFrames, &failure);
        if (frames < 0) {
            failure.print();
            return 1;
        }
        if (frames == 0)
            break;
        // A count below the one requested is a failed write, even when part of the block was
        // written.
        if (sf_writef_short(output.get(), samples, frames) != frames) {
            const QByteArray step = QStringLiteral("writing the WAV file: %1")
                                        .arg(QString::fromUtf8(sf_strerror(output.get())))
                                        .toLocal8Bit();
            StatusCode::printError(step.constData(), sf_error(output.get()));
            return 1;
        }
    }
    // Closing can fail too, so its result is checked. release() gives up ownership first, or the
    // deleter would close the file a second time.
    if (int code = sf_close(output.release())) {
        StatusCode::printError("completing the WAV file", code);
        return 1;
    }
    return 0;
}

} // namespace CodecFiles
