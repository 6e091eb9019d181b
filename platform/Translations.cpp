/*
 * Loads a catalogue for Qt's own texts and one for the program's, and reports only whether the
 * second was found.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Installs the catalogue name_<language>.qm of folder, owned by app; false when there is none.
bool installCatalogue(QCoreApplication &app, const QLocale &locale, const QString &name,
                      const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Until here the unique_ptr frees the translator if loading fails; now the application owns
    // it.
    translator.release()->setParent(&app);
    return true;
}

} // namespace

bool Translations::install(QCoreApplication &app, const QString &catalogue, const QLocale &locale)
{
    // Qt searches the translator installed last first, so the program's texts win over Qt's.
    installCatalogue(app, locale, QStringLiteral("qt"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return installCatalogue(app, locale, catalogue, QStringLiteral(":/translations"));
}
