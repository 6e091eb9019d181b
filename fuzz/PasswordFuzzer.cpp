// The compressed form of an old stored password, read once to move it into the keyring.
#include "OmvoPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = OmvoPrefs::zUncompress(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // What it read must survive the way back.
    if (OmvoPrefs::zUncompress(OmvoPrefs::zCompress(text)) != text)
        __builtin_trap();
    return 0;
}
