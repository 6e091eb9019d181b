#pragma once

#include "DeviceCatalogue.h"
#include "OmvoHIDUtilsExport.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// An input device node as the device service sees it, for listings.
struct OmvoInputDevice
{
    QString devnode;
    QString name; // the USB product string, empty without a USB parent
    int32_t vendorID = 0;
    int32_t productID = 0;
    // The device service would take this node: the loaded catalogue knows its device, and it
    // is the node with the device's buttons.
    bool accepted = false;
};

// Class operations of the device service. The device catalogue is loaded once by the service's
// start and discarded by its stop; until then, and after a failed load, every lookup answers as
// for an empty catalogue.
class OMVO_HIDUTILS_EXPORT OmvoHIDUtils
{
public:
    OmvoHIDUtils() = delete;

    // Loads the catalogue and starts the device monitor on the calling thread, whose event loop
    // then delivers every device notification (OmvoNotification.h). Devices present now are
    // announced before it returns. 0 started (also without a catalogue), -1 when the monitor
    // cannot run at all. A second call while running does nothing.
    static int32_t initializeHIDUtils();
    // The same with another catalogue file (tests, and watching with a catalogue of one's own).
    static int32_t initializeHIDUtils(const QString &cataloguePath);
    // Stops the monitor, lets go of the devices and discards the catalogue.
    static void shutDownHIDUtils();

    // A modal moment (a modal dialog, a sheet, a blocking operation) begins or ends. While one
    // lasts, device notifications are held and are posted in their order from the event loop
    // once the last one has ended. Moments nest. Main thread only.
    static void beginModalMoment();
    static void endModalMoment();

    // The input device nodes present now, asked about against the loaded catalogue.
    static std::vector<OmvoInputDevice> inputDevices();

    // Whether the HID device with this product name and these USB ids is one of the product's.
    // On yes the two cookies hold the entry's button cookies; otherwise both are 0.
    static bool isOmvoDevice(const char *name, int32_t vendor, int32_t product,
                             int32_t *cookieVolDec, int32_t *cookieVolInc);
    // Whether an audio device of this name is one of the product's (ids are not compared).
    static bool isOmvoDeviceByName(const QString &name);
    // Variant Omvo only: its library target defines OMVO_VARIANT_HAS_VOLUME_CONTROL for the
    // code that links it; the code shared by both variants never asks.
#if OMVO_VARIANT_HAS_VOLUME_CONTROL
    static bool hasVolumeControl(const QString &name);
#endif
    // The input gain of the first entry of this name that has one; none when no entry has.
    static std::optional<double> getPremultiply(const QString &name);

    // Path of the catalogue that ships with this library: <datadir>/<library>/<file>, found
    // from the library's own folder by the path between the install folders.
    static QString catalogueFilePath();
    // Loads the shipped catalogue; false (and an empty catalogue) when it cannot be read.
    static bool loadCatalogue();
    // Loads another catalogue file instead (tests and `omvoctl catalogue FILE`).
    static bool loadCatalogueFrom(const QString &path, QString *error = nullptr);
    static void discardCatalogue();
    // The rows of the loaded catalogue, in order.
    static std::vector<CatalogueEntry> catalogueEntries();
};
