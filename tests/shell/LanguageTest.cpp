// The main window in the user's language: run under LANG=de_DE.UTF-8, the program's German
// catalogue (built into it) loads by the system's locale, and French when asked for; no English
// text that the catalogue translates stays on screen, and many of its translations show.
#include "MonitorShell.h"
#include "OmvoPrefs.h"
#include "ScriptedDialogs.h"
#include "ShownTexts.h"
#include "Translations.h"
#include "TsCatalogue.h"

#include <QApplication>
#include <QTranslator>

#include <gmock/gmock.h>

namespace {

// Takes back every catalogue that Translations::install gave the application.
void removeTranslations()
{
    for (QTranslator *translator : qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// The texts of the main window, built with the catalogue of locale installed.
void expectTheWindowIn(const QLocale &locale, const QString &language)
{
    const TsCatalogue catalogue(QStringLiteral(OMVO_SOURCE_DIR "/translations/monitor_") +
                                language + QStringLiteral(".ts"));
    ASSERT_GT(catalogue.size(), 100);
    ASSERT_TRUE(Translations::install(*qApp, QStringLiteral("monitor"), locale));
    OmvoPrefs::prefs().clear();
    ScriptedDialogs dialogs;
    {
        MonitorShell shell(dialogs);
        int translated = 0;
        ShownTexts::ofAllWindows([&](const QString &where, const QString &text) {
            EXPECT_FALSE(catalogue.isUntranslated(text))
                << where.toStdString() << ": " << text.toStdString();
            translated += catalogue.isTranslation(text);
        });
        EXPECT_GT(translated, 40);
    }
    removeTranslations();
}

TEST(LanguageTest, TheMainWindowSpeaksTheSystemsLanguage)
{
    ASSERT_EQ(QLocale::system().language(), QLocale::German) << "run with LANG=de_DE.UTF-8";
    expectTheWindowIn(QLocale::system(), QStringLiteral("de"));
}

TEST(LanguageTest, TheMainWindowSpeaksFrench)
{
    expectTheWindowIn(QLocale(QLocale::French, QLocale::France), QStringLiteral("fr"));
}

TEST(LanguageTest, EnglishStaysWhereNoCatalogueIs)
{
    EXPECT_FALSE(Translations::install(*qApp, QStringLiteral("monitor"),
                                       QLocale(QLocale::Italian, QLocale::Italy)));
    removeTranslations();
}

} // namespace
