// The header of a capture file, read while the take is written and again before it is encoded.
#include "AiffCaptureFile.h"
#include "MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    AiffCaptureFile::readHeader(file.fd());
    return 0;
}
