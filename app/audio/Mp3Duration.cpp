#include "CodecFiles.h"

#include "StdioFile.h"

#include <lame/lame.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

struct DecoderCloser
{
    void operator()(hip_global_flags *decoder) const { hip_decode_exit(decoder); }
};

// LAME reports each broken frame on standard error, megabytes of it for a large file that is
// no MP3; a broken file only measures 0.
void ignoreReport(const char *, va_list)
{
}

constexpr size_t kReadBytes = 1024;
constexpr size_t kDecodedSamples = 32768;

} // namespace

namespace CodecFiles {

unsigned int mp3Duration(const char *path)
{
    // A decoder of its own per call (LAME's hip interface), so that measurements on the main
    // thread and on an upload worker never share decoder state.
    std::unique_ptr<hip_global_flags, DecoderCloser> decoder(hip_decode_init());
    if (!decoder) {
        std::fputs("lame_init FAILED\n", stdout);
        return 0;
    }
    hip_set_errorf(decoder.get(), ignoreReport);
    hip_set_msgf(decoder.get(), ignoreReport);
    hip_set_debugf(decoder.get(), ignoreReport);
    StdioFile file(std::fopen(path, "rb"));
    if (!file) {
        std::printf("failed to open %s\n", path);
        return 0;
    }
    // Large: they live on the heap, not on a worker thread's stack.
    auto left = std::make_unique<short[]>(kDecodedSamples);
    auto right = std::make_unique<short[]>(kDecodedSamples);
    unsigned char bytes[kReadBytes];
    mp3data_struct header{};
    uint64_t samples = 0;
    size_t read = 0;
    do {
        read = std::fread(bytes, 1, kReadBytes, file.get());
        const int decoded =
            hip_decode_headers(decoder.get(), bytes, read, left.get(), right.get(), &header);
        if (decoded < 0)
            break;
        samples += static_cast<uint64_t>(decoded);
    } while (read == kReadBytes);
    if (samples == 0 || header.samplerate <= 0)
        return 0;
    return static_cast<unsigned int>(samples / static_cast<uint64_t>(header.samplerate));
}

} // namespace CodecFiles
