/*
 * Sends the four built-in encodings through one helper to the codecs plugin, which is loaded at
 * the first call that needs it. The helper returns the plugin's result unchanged and copies its
 * diagnostic step into the caller's own record. builtInEncoder() hands out one of the four
 * wrappers as a plain function pointer, so its caller can run any encoding the same way.
 */
#include "Encoders.h"

#include "CodecBackend.h"
#include "CodecsPlugin.h"
#include "StatusCode.h"

namespace {

// The encoders are the codecs plugin's; the diagnostic it printed becomes this thread's.
int encodeWithPlugin(FileEncoding encoding, const char *inputPath, const char *outputPath)
{
    CodecBackend *codecs = CodecsPlugin::backend();
    if (!codecs) {
        StatusCode::printError("loading the codecs", -1);
        // Without the plugin each encoding fails with a code its callers already know: -1 is MP3's
        // "no encoder handle", 1 is WAV's only failure.
        return encoding == FileEncoding::Mp3 || encoding == FileEncoding::Mp3High ? -1 : 1;
    }
    QByteArray step;
    const int result = codecs->encodeFile(encoding, inputPath, outputPath, &step);
    // An empty step means nothing was reported, so the step recorded earlier stays.
    if (!step.isEmpty())
        StatusCode::setLastStep(step);
    return result;
}

} // namespace

int encode_file_to_mp3(const char *inputPath, const char *outputPath)
{
    return encodeWithPlugin(FileEncoding::Mp3, inputPath, outputPath);
}

int encode_file_to_mp3_hq(const char *inputPath, const char *outputPath)
{
    return encodeWithPlugin(FileEncoding::Mp3High, inputPath, outputPath);
}

int encode_file_to_wav(const char *inputPath, const char *outputPath)
{
    return encodeWithPlugin(FileEncoding::Wav, inputPath, outputPath);
}

int encode_file_to_wav_hq(const char *inputPath, const char *outputPath)
{
    return encodeWithPlugin(FileEncoding::WavHigh, inputPath, outputPath);
}

BuiltInEncoder builtInEncoder(const AudioEncoding &encoding)
{
    if (encoding.format() == AudioEncoding::Format::Wav)
        return encoding.isHighQuality() ? encode_file_to_wav_hq : encode_file_to_wav;
    return encoding.isHighQuality() ? encode_file_to_mp3_hq : encode_file_to_mp3;
}
