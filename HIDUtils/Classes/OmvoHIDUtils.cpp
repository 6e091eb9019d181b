#include "OmvoHIDUtils.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Written only while the service starts and stops, outside the event loop; lookups from any
// thread read it without a lock.
DeviceCatalogue omvoDevices;

QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&OmvoHIDUtils::catalogueFilePath), &info) == 0 ||
        !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

} // namespace

bool OmvoHIDUtils::isOmvoDevice(const char *name, int32_t vendor, int32_t product,
                                int32_t *cookieVolDec, int32_t *cookieVolInc)
{
    if (cookieVolDec)
        *cookieVolDec = 0;
    if (cookieVolInc)
        *cookieVolInc = 0;
    if (!name)
        return false;
    const CatalogueEntry *entry = omvoDevices.find(name, vendor, product);
    if (!entry)
        return false;
    if (cookieVolDec)
        *cookieVolDec = entry->cookieVolumeDecrement;
    if (cookieVolInc)
        *cookieVolInc = entry->cookieVolumeIncrement;
    return true;
}

bool OmvoHIDUtils::isOmvoDeviceByName(const QString &name)
{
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
