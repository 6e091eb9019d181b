#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The program's texts in the user's language: its own catalogue (built into it as a resource,
// ":/translations/<catalogue>_<language>.qm") and Qt's, for the dialogs and menus of Qt itself
// (from Qt's translations folder). English stays where no catalogue is found.
namespace Translations {

// Installs both catalogues for locale into app, which owns them; true when the program's own
// was found.
bool install(QCoreApplication &app, const QString &catalogue,
             const QLocale &locale = QLocale::system());

} // namespace Translations
