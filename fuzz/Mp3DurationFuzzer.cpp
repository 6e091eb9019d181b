// The playing time of an MP3 file, read with LAME's decoder for every recording listed.
// The codecs plugin's code itself, linked in, so that its coverage guides the fuzzer.
#include "CodecFiles.h"
#include "MemoryFile.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    const MemoryFile file(data, size);
    CodecFiles::mp3Duration(file.path().constData());
    return 0;
}
