/*
 * Shortens a path by comparing text alone, without looking at the disk.
 */
#include "HomePath.h"

#include <QDir>

QString HomePath::abbreviate(const QString &path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps /home/anna2 from matching the home folder /home/anna.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}
