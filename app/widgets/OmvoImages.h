#pragma once

#include <QPixmap>
#include <QString>

// The named images compiled into the programs. A name may carry the extension of the original
// artwork ("btnChooseDisabled.tif"); the lookup goes by the name without it.
namespace OmvoImages {
// The image, or a null pixmap (and a log line) when there is none of that name.
QPixmap named(const QString &name);
} // namespace OmvoImages
