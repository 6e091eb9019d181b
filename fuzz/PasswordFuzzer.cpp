// The compressed form of an old stored password, read once to move it into the keyring.
#include "OmvoPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = OmvoPrefs::zUncompress(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // What it read survives the way back. Only for texts a password could be: the stored form
    // may announce up to 16 MiB, and compressing that again would only slow the search down.
    if (text.size() < 4096 && OmvoPrefs::zUncompress(OmvoPrefs::zCompress(text)) != text)
        __builtin_trap();
    return 0;
}
