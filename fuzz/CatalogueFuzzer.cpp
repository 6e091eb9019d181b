// The device catalogue loader, XML and binary property lists, and the lookups over what it read.
#include "MemoryFile.h"
#include "OmvoHIDUtils.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    if (!OmvoHIDUtils::loadCatalogueFrom(QFile::decodeName(file.path())))
        return 0;
    for (const CatalogueEntry &entry : OmvoHIDUtils::catalogueEntries()) {
        // An entry may lack a name; it is then looked up under an empty one, here and in the call
        // below.
        const QString name = QString::fromStdString(entry.name.value_or(std::string()));
        int32_t decrement = 0;
        int32_t increment = 0;
        OmvoHIDUtils::isOmvoDevice(entry.name ? entry.name->c_str() : "", entry.vendorID,
                                   entry.productID, &decrement, &increment);
        OmvoHIDUtils::isOmvoDeviceByName(name);
        OmvoHIDUtils::getPremultiply(name);
    }
    // The catalogue outlives this call, so entries left in it would carry over into the run of the
    // next input.
    OmvoHIDUtils::discardCatalogue();
    return 0;
}
