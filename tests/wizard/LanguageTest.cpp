// The wizard in the user's language: run under LANG=fr_FR.UTF-8, its French catalogue (built
// into it) loads by the system's locale, and German when asked for; no English text that the
// catalogue translates stays on its pages, and many of its translations show.
#include "AlertSound.h"
#include "ScriptedDialogs.h"
#include "ShownTexts.h"
#include "SoundServer.h"
#include "Translations.h"
#include "TsCatalogue.h"
#include "WizardWindow.h"
#include "WzTabController.h"

#include <QApplication>
#include <QTranslator>

#include <gmock/gmock.h>

namespace {

void expectTheWizardIn(const QLocale &locale, const QString &language)
{
    const TsCatalogue catalogue(QStringLiteral(OMVO_SOURCE_DIR "/translations/wizard_") + language +
                                QStringLiteral(".ts"));
    ASSERT_GT(catalogue.size(), 40);
    ASSERT_TRUE(Translations::install(*qApp, QStringLiteral("wizard"), locale));
    {
        ScriptedDialogs dialogs;
        SoundServer server;
        AlertSound sound;
        WizardWindow window({dialogs, server, sound, {}, {}, [] {}});
        window.show();
        int translated = 0;
        // Each page in turn.
        for (int page = 0; page < 3; ++page) {
            ShownTexts::ofAllWindows([&](const QString &where, const QString &text) {
                EXPECT_FALSE(catalogue.isUntranslated(text))
                    << where.toStdString() << ": " << text.toStdString();
                translated += catalogue.isTranslation(text);
            });
            window.tabController().next();
        }
        EXPECT_GT(translated, 15);
    }
    for (QTranslator *translator : qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST(WizardLanguageTest, TheWizardSpeaksTheSystemsLanguage)
{
    ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run with LANG=fr_FR.UTF-8";
    expectTheWizardIn(QLocale::system(), QStringLiteral("fr"));
}

TEST(WizardLanguageTest, TheWizardSpeaksGerman)
{
    expectTheWizardIn(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("de"));
}

} // namespace
