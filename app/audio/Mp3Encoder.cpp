#include "Encoders.h"

#include "AudioFileReader.h"
#include "StatusCode.h"

#include <lame/lame.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

constexpr int kBlockFrames = 4096;
// LAME's documented worst case for one block: 1.25 * samples + 7200.
constexpr int kOutputBytes = kBlockFrames * 5 / 4 + 7200;

struct LameCloser
{
    void operator()(lame_global_flags *lame) const { lame_close(lame); }
};
struct FileCloser
{
    void operator()(FILE *file) const { std::fclose(file); }
};

enum class Quality
{
    Normal,
    High
};

void applySettings(lame_global_flags *lame, Quality quality)
{
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_quality(lame, 2);
    if (quality == Quality::Normal) {
        lame_set_in_samplerate(lame, 11025);
        return;
    }
    lame_set_in_samplerate(lame, 22050);
    lame_set_VBR(lame, vbr_abr);
    lame_set_VBR_q(lame, 9);
    lame_set_VBR_min_bitrate_kbps(lame, 8);
    lame_set_VBR_max_bitrate_kbps(lame, 24);
}

bool append(FILE *output, const unsigned char *bytes, int size)
{
    return size == 0 ||
           std::fwrite(bytes, 1, static_cast<size_t>(size), output) == static_cast<size_t>(size);
}

int encode(const char *inputPath, const char *outputPath, Quality quality)
{
    std::unique_ptr<lame_global_flags, LameCloser> lame(lame_init());
    if (!lame) {
        std::fputs("lame_init FAILED", stdout);
        return -1;
    }
    applySettings(lame.get(), quality);
    if (int code = lame_init_params(lame.get())) {
        std::printf("lame_init_params FAILED with code %d", code);
        return code;
    }
    // Readable too: LAME reads the stream back to complete its tag.
    std::unique_ptr<FILE, FileCloser> output(std::fopen(outputPath, "w+b"));
    if (!output) {
        // The text names the input, as callers and their logs have always seen it.
        std::fputs("failed to open infile", stdout);
        return -81;
    }

    AudioFileReader::Failure failure;
    const auto reader =
        AudioFileReader::open(inputPath, lame_get_in_samplerate(lame.get()), &failure);
    if (!reader) {
        failure.print();
        return 1;
    }
    int16_t samples[kBlockFrames];
    unsigned char encoded[kOutputBytes];
    for (;;) {
        const long frames = reader->read(samples, kBlockFrames, &failure);
        if (frames < 0) {
            failure.print();
            return 1;
        }
        if (frames == 0)
            break;
        // The handle is mono: the right channel is not read.
        const int bytes = lame_encode_buffer(lame.get(), samples, samples, static_cast<int>(frames),
                                             encoded, kOutputBytes);
        if (bytes < 0) {
            StatusCode::printError("lame_encode_buffer", bytes);
            return 1;
        }
        if (!append(output.get(), encoded, bytes)) {
            StatusCode::printError("writing the MP3 file", errno);
            return 1;
        }
    }
    const int bytes = lame_encode_flush(lame.get(), encoded, kOutputBytes);
    if (bytes < 0) {
        StatusCode::printError("lame_encode_flush", bytes);
        return 1;
    }
    if (!append(output.get(), encoded, bytes)) {
        StatusCode::printError("writing the MP3 file", errno);
        return 1;
    }
    lame_mp3_tags_fid(lame.get(), output.get());
    if (std::fclose(output.release()) != 0) {
        StatusCode::printError("writing the MP3 file", errno);
        return 1;
    }
    return 0;
}

} // namespace

int encode_file_to_mp3(const char *inputPath, const char *outputPath)
{
    return encode(inputPath, outputPath, Quality::Normal);
}

int encode_file_to_mp3_hq(const char *inputPath, const char *outputPath)
{
    return encode(inputPath, outputPath, Quality::High);
}
