/*
 * Encodes a finished capture file to MP3 in a single pass. The reader delivers samples at the
 * encoder's input rate, each block is encoded and appended to the output, then LAME's remainder
 * follows and the tag is completed last. Each failure prints a diagnostic and returns at once,
 * while the handle, reader and files are released by their owners.
 */
#include "CodecFiles.h"

#include "AudioFileReader.h"
#include "LameEncoder.h"
#include "StatusCode.h"
#include "StdioFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

bool append(FILE *output, const unsigned char *bytes, int size)
{
    // No bytes is a normal result, as LAME may take samples in without giving a frame out yet.
    return size == 0 ||
           std::fwrite(bytes, 1, static_cast<size_t>(size), output) == static_cast<size_t>(size);
}

// Appends the bytes of one encoder call; false, with the diagnostic line, on a failure.
bool appendEncoded(FILE *output, const LameEncoder &lame, int bytes, const char *step)
{
    // A negative count is LAME's error code, so it must be caught before append() casts the count
    // to size_t.
    if (bytes < 0) {
        StatusCode::printError(step, bytes);
        return false;
    }
    if (!append(output, lame.bytes(), bytes)) {
        StatusCode::printError("writing the MP3 file", errno);
        return false;
    }
    return true;
}

} // namespace

namespace CodecFiles {

int encodeMp3(const char *inputPath, const char *outputPath, LameEncoder::Quality quality)
{
    LameEncoder lame(quality);
    // -1 means there is no handle at all; other nonzero values are LAME's own codes for refused
    // settings and are returned as they are.
    if (lame.status() == -1) {
        std::fputs("lame_init FAILED\n", stdout);
        return -1;
    }
    if (lame.status() != 0) {
        std::printf("lame_init_params FAILED with code %d\n", lame.status());
        return lame.status();
    }
    // Readable too: LAME reads the stream back to complete its tag.
    StdioFile output(std::fopen(outputPath, "w+b"));
    if (!output) {
        // The text names the input, as callers and their logs have always seen it.
        std::fputs("failed to open infile\n", stdout);
        // The output is opened before the input, so when neither can be opened the result is -81,
        // not 1.
        return -81;
    }

    AudioFileReader::Failure failure;
    const auto reader = AudioFileReader::open(inputPath, lame.inputRate(), &failure);
    if (!reader) {
        failure.print();
        return 1;
    }
    int16_t samples[LameEncoder::kBlockFrames];
    for (;;) {
        // Asks for no more than encode() accepts in one call. A negative count is a failure, 0 the
        // end of the input.
        const long frames = reader->read(samples, LameEncoder::kBlockFrames, &failure);
        if (frames < 0) {
            failure.print();
            return 1;
        }
        if (frames == 0)
            break;
        const int bytes = lame.encode(samples, static_cast<int>(frames));
        if (!appendEncoded(output.get(), lame, bytes, "lame_encode_buffer"))
            return 1;
    }
    // The flush must come before the tag, which describes the whole stream, last frames included.
    if (!appendEncoded(output.get(), lame, lame.flush(), "lame_encode_flush"))
        return 1;
    lame.writeTag(output.get());
    // Closing writes out what stdio still buffers, so a full disk may show only here; the
    // destructor could not report it.
    if (std::fclose(output.release()) != 0) {
        StatusCode::printError("writing the MP3 file", errno);
        return 1;
    }
    return 0;
}

} // namespace CodecFiles
