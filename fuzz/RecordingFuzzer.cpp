// The stored form of a recording, as the catalogue reads it back from the settings.
#include "OmvoRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto recording = OmvoRecording::decode(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!recording)
        return 0;
    // A record that was read is written and read again unchanged.
    const auto again = OmvoRecording::decode(recording->encode());
    if (!again || !(*again == *recording))
        __builtin_trap();
    return 0;
}
