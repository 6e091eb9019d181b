#include "OmvoImages.h"

#include "Log.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

namespace {
QString resourcePath(const QString &name)
{
    return QStringLiteral(":/images/%1.png").arg(QFileInfo(name).completeBaseName());
}

// Every named image is a PNG, which Qt reads itself: a reader that guesses the format would
// first load every image format plugin (GIF, ICO, JPEG, SVG) into the program to ask them.
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
} // namespace

QPixmap OmvoImages::named(const QString &name)
{
    const QString path = resourcePath(name);
    QPixmap image;
    // Kept as a pixmap made from a file name is, so a page that shows it often reads it once.
    if (QPixmapCache::find(path, &image))
        return image;
    image = readPng(path);
    if (image.isNull())
        Log::warning(QStringLiteral("No image named %1").arg(name));
    else
        QPixmapCache::insert(path, image);
    return image;
}
