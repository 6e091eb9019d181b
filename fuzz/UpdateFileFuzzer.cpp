// The update file as the update host sends it, whole or cut at the reading limit, read for
// either variant's signature. A found entry's version and address are runs without separators,
// and an entry written back from them reads back the same.
#include "UpdateFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool hasSeparator(const QString &text)
{
    for (const QChar c : text) {
        if (c == u' ' || c == u';' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *name : {"OmvoMonitor USB Mac", "ZantMonitor Mac"}) {
        const QString signature = QLatin1String(name);
        for (const bool whole : {true, false}) {
            const UpdateFile::Entry entry = UpdateFile::read(file, signature, whole);
            if (entry.outcome != UpdateFile::Outcome::Found) {
                if (UpdateFile::faultText(entry, signature).isEmpty())
                    std::abort();
                continue;
            }
            if (entry.version.isEmpty() || entry.address.isEmpty() || hasSeparator(entry.version) ||
                hasSeparator(entry.address))
                std::abort();
            const QByteArray again = QByteArray(name) + ';' + entry.version.toUtf8() + ';' +
                                     entry.address.toUtf8() + ";\r\n";
            const UpdateFile::Entry reread = UpdateFile::read(again, signature);
            if (reread.outcome != UpdateFile::Outcome::Found || reread.version != entry.version ||
                reread.address != entry.address)
                std::abort();
        }
    }
    return 0;
}
