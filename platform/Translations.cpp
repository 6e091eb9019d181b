#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool Translations::install(QCoreApplication &app, const QString &catalogue, const QLocale &locale)
{
    auto *qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    auto *own = new QTranslator(&app);
    const bool found =
        own->load(locale, catalogue, QStringLiteral("_"), QStringLiteral(":/translations"));
    if (found)
        QCoreApplication::installTranslator(own);
    return found;
}
