/*
 * Runs the device service behind static functions that share one port, one catalogue and one
 * arrival context. Starting loads the catalogue, creates the port, points the context at both and
 * then walks the devices already present; later arrivals take the same callback from the event
 * loop. Stopping takes these down again, beginning with the port. The queries pass straight
 * through to the catalogue.
 */
#include "OmvoHIDUtils.h"

#include "CHIDDevice.h"
#include "CatalogueLocation.h"
#include "DeviceArrival.h"
#include "HIDDiagnostics.h"
#include "HIDNotifyPort.h"
#include "Log.h"
#include "NotificationHold.h"
#include "Variant.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// The running monitor; touched only on the thread that started the service.
std::unique_ptr<HIDNotifyPort> gNotifyPort;

// Written only while the service starts and stops, outside the event loop; lookups from any
// thread read it without a lock.
DeviceCatalogue omvoDevices;
// The port keeps this object's address as its refcon, so it must stay in place while the port
// exists.
DeviceArrivalContext gArrival;

QString libraryFolder()
{
    Dl_info info{};
    // Any function of this library would do as the address: dladdr reports the file it was loaded
    // from, and returns 0 on failure.
    if (dladdr(reinterpret_cast<void *>(&OmvoHIDUtils::catalogueFilePath), &info) == 0 ||
        !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

} // namespace

bool OmvoHIDUtils::isOmvoDevice(const char *name, int32_t vendor, int32_t product,
                                int32_t *cookieVolDec, int32_t *cookieVolInc)
{
    return omvoDevices.buttonCookies(name, vendor, product, cookieVolDec, cookieVolInc);
}

bool OmvoHIDUtils::isOmvoDeviceByName(const QString &name)
{
    // toStdString produces UTF-8, the encoding in which the catalogue's names are compared.
    return omvoDevices.containsName(name.toStdString());
}

#if OMVO_VARIANT_HAS_VOLUME_CONTROL
bool OmvoHIDUtils::hasVolumeControl(const QString &name)
{
    return omvoDevices.hasVolumeControl(name.toStdString());
}
#endif

std::optional<double> OmvoHIDUtils::getPremultiply(const QString &name)
{
    return omvoDevices.premultiply(name.toStdString());
}

QString OmvoHIDUtils::catalogueFilePath()
{
    const QString folder =
        libraryFolder() + QLatin1Char('/') + QStringLiteral(OMVO_HIDUTILS_RESOURCES);
    // cleanPath folds ".." by text alone, so /a/lib/../share becomes /a/share. That is right only
    // because libraryFolder has already resolved symbolic links.
    return QDir::cleanPath(
        QStringLiteral("%1/%2").arg(folder, QLatin1String(Variant::kCatalogueFile)));
}

bool OmvoHIDUtils::loadCatalogue()
{
    return loadCatalogueFrom(catalogueFilePath());
}

bool OmvoHIDUtils::loadCatalogueFrom(const QString &path, QString *error)
{
    return omvoDevices.load(path, error);
}

void OmvoHIDUtils::discardCatalogue()
{
    omvoDevices.clear();
}

std::vector<CatalogueEntry> OmvoHIDUtils::catalogueEntries()
{
    return omvoDevices.entries();
}

int32_t OmvoHIDUtils::initializeHIDUtils()
{
    return initializeHIDUtils(catalogueFilePath());
}

int32_t OmvoHIDUtils::initializeHIDUtils(const QString &cataloguePath)
{
    // While running, even a different cataloguePath is ignored and the loaded rows stay.
    if (gNotifyPort)
        return 0;
    QString error;
    // Not fatal: the monitor still starts, but with no rows it accepts no device.
    if (!loadCatalogueFrom(cataloguePath, &error)) {
        Log::error(QStringLiteral("initializeHIDUtils FAILED"));
        Log::error(
            QStringLiteral("Cannot read the device catalogue %1: %2").arg(cataloguePath, error));
    }

    int status = 0;
    gNotifyPort = HIDNotifyPort::create(&status);
    if (!gNotifyPort) {
        hidPrint("ERR: Couldn't create a udev monitor(%08x)\n", static_cast<unsigned>(status));
        return -1;
    }
    // Filled before the callback is registered, since the callback dereferences both pointers.
    gArrival = {gNotifyPort.get(), &omvoDevices};
    HIDIterator present = gNotifyPort->addMatchingNotification(DeviceAddedNotification, &gArrival);
    // The port returns the nodes already present instead of calling back for them, so the callback
    // is run by hand. Observers must have joined before this point to hear of those devices.
    DeviceAddedNotification(&gArrival, present);
    return 0;
}

void OmvoHIDUtils::shutDownHIDUtils()
{
    // The port goes first so that no arrival can reach the context or the catalogue while they are
    // being emptied. Devices may be destroyed after it, because an interest registration can
    // outlive its port.
    gNotifyPort.reset();
    gArrival = {};
    // Let go of the devices' nodes and grabs now rather than when the process ends.
    CHIDDevice::destroyAll();
    NotificationHold::instance().clear();
    discardCatalogue();
}

void OmvoHIDUtils::beginModalMoment()
{
    NotificationHold::instance().begin();
}

void OmvoHIDUtils::endModalMoment()
{
    NotificationHold::instance().end();
}

// Needs no running service, only a loaded catalogue for accepted to become true.
std::vector<OmvoInputDevice> OmvoHIDUtils::inputDevices()
{
    std::vector<OmvoInputDevice> devices;
    for (const HIDService &service : HIDNotifyPort::presentServices()) {
        char name[256];
        // Cut to 255 bytes as on arrival, so that the listing and the service look up the same
        // name.
        CHIDDevice::copyName(name, service.product());
        OmvoInputDevice device;
        device.devnode = QString::fromLocal8Bit(service.devnode());
        device.name = QString::fromLocal8Bit(name);
        device.vendorID = service.vendorID();
        device.productID = service.productID();
        // The values are not used here, but IsProductButtonNode writes through both pointers.
        int32_t cookieVolDec = 0;
        int32_t cookieVolInc = 0;
        device.accepted =
            IsProductButtonNode(omvoDevices, service, name, &cookieVolDec, &cookieVolInc);
        devices.push_back(device);
    }
    return devices;
}
