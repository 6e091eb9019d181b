/*
 * Looks pictures up among the compiled-in PNG resources by base name, so "btnOK.tif" loads
 * ":/images/btnOK.png"; a miss is logged.
 */
#include "OmvoImages.h"

#include "Log.h"

#include <QFileInfo>

namespace {
QString resourcePath(const QString &name)
{
    return QStringLiteral(":/images/%1.png").arg(QFileInfo(name).completeBaseName());
}
} // namespace

QPixmap OmvoImages::named(const QString &name)
{
    QPixmap image(resourcePath(name));
    if (image.isNull())
        Log::warning(QStringLiteral("No image named %1").arg(name));
    return image;
}
