#pragma once

#include "DeviceCatalogue.h"
#include "Variant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#define OMVO_HIDUTILS_EXPORT __attribute__((visibility("default")))

// Class operations of the device service. The device catalogue is loaded once by the service's
// start and discarded by its stop; until then, and after a failed load, every lookup answers as
// for an empty catalogue.
class OMVO_HIDUTILS_EXPORT OmvoHIDUtils
{
public:
    OmvoHIDUtils() = delete;

    // Whether the HID device with this product name and these USB ids is one of the product's.
    // On yes the two cookies hold the entry's button cookies; otherwise both are 0.
    static bool isOmvoDevice(const char *name, int32_t vendor, int32_t product,
                             int32_t *cookieVolDec, int32_t *cookieVolInc);
    // Whether an audio device of this name is one of the product's (ids are not compared).
    static bool isOmvoDeviceByName(const QString &name);
#if OMVO_VARIANT_HAS_VOLUME_CONTROL
    static bool hasVolumeControl(const QString &name);
#endif
    // The input gain of the first entry of this name that has one; none when no entry has.
    static std::optional<double> getPremultiply(const QString &name);

    // Path of the catalogue that ships beside this library: <lib>/../share/<library>/<file>.
    static QString catalogueFilePath();
    // Loads the shipped catalogue; false (and an empty catalogue) when it cannot be read.
    static bool loadCatalogue();
    // Loads another catalogue file instead (tests and `omvoctl catalogue FILE`).
    static bool loadCatalogueFrom(const QString &path, QString *error = nullptr);
    static void discardCatalogue();
    // The rows of the loaded catalogue, in order.
    static std::vector<CatalogueEntry> catalogueEntries();
};
