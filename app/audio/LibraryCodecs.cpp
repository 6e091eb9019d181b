/*
 * Carries out the plugin's interface by handing each request to the CodecFiles functions or to a
 * new LameStream. encodeFile() chooses the MP3 quality or WAV rate that belongs to the encoding.
 */
#include "LibraryCodecs.h"

#include "CodecFiles.h"
#include "LameStream.h"
#include "StatusCode.h"

int LibraryCodecs::encodeFile(FileEncoding encoding, const char *inputPath, const char *outputPath,
                              QByteArray *step)
{
    // Cleared first, or a step left by an earlier file would be returned as this one's.
    StatusCode::clearLastStep();
    int result = 0;
    switch (encoding) {
    case FileEncoding::Mp3:
        result = CodecFiles::encodeMp3(inputPath, outputPath, LameEncoder::Quality::Normal);
        break;
    case FileEncoding::Mp3High:
        result = CodecFiles::encodeMp3(inputPath, outputPath, LameEncoder::Quality::High);
        break;
    case FileEncoding::Wav:
        result = CodecFiles::encodeWav(inputPath, outputPath, 11025);
        break;
    case FileEncoding::WavHigh:
        result = CodecFiles::encodeWav(inputPath, outputPath, 22050);
        break;
    }
    *step = StatusCode::lastStep();
    return result;
}

unsigned int LibraryCodecs::mp3Duration(const char *path)
{
    return CodecFiles::mp3Duration(path);
}

std::unique_ptr<CodecStream> LibraryCodecs::mp3Stream(LameEncoder::Quality quality,
                                                      Mp3Resampling resampling, Sink sink)
{
    // The stream is returned even when LAME refused its settings; the caller learns that from
    // status().
    return std::make_unique<LameStream>(quality, resampling, std::move(sink));
}
