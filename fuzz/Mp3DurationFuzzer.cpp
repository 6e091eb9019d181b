// The playing time of an MP3 file, read with LAME's decoder for every recording listed.
#include "MemoryFile.h"
#include "Mp3Info.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    const MemoryFile file(data, size);
    GetMp3FileDuration(file.path().constData());
    return 0;
}
