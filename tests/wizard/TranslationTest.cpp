// Every text the wizard shows is marked for translation. The build's marked translation
// catalogue "translates" each marked text to itself behind a mark; with it installed, a text
// written without tr() is the one that shows without the mark. Run without a sound server, so
// that the alerts and the sheet show as well.
#include "AlertSound.h"
#include "InputProblem.h"
#include "MarkedTexts.h"
#include "ScriptedDialogs.h"
#include "SoundServer.h"
#include "Variant.h"
#include "WizardWindow.h"
#include "WzTabController.h"

#include <QApplication>
#include <QCheckBox>

#include <gmock/gmock.h>

using testing::IsEmpty;

namespace {

class WizardTranslationTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(texts.install(QLatin1String(Variant::kWizardName))); }

    void check(const QString &where, const QString &text) { texts.check(where, text); }

    MarkedTexts texts;
};

TEST_F(WizardTranslationTest, EveryPageAlertAndSentenceIsMarked)
{
    ScriptedDialogs dialogs;
    SoundServer server;
    AlertSound sound;
    WizardWindow window({dialogs, server, sound, {}, {}, [] {}});
    window.show();
    window.tabController().next();
    window.soundTest()->setChecked(true);
    window.tabController().next();
    window.tabController().next();
    window.tabController().cancel();

    EXPECT_GT(texts.checkAllWindows(), 30);
    // Without a server the pages say so in their own sentences; the one alert is the cancel's.
    ASSERT_EQ(dialogs.calls.size(), 1);
    for (const ScriptedDialogs::Call &call : dialogs.calls) {
        check(call.kind, call.title);
        check(call.kind, call.message);
        for (const QString &button : call.buttons)
            check(call.kind, button);
    }
    for (const QString &text :
         {WzLevelController::deviceNotFoundMessage(), WzLevelController::cannotSetDefaultMessage(),
          WzLevelController::instructionWithoutVolumeControl(),
          WzVolumeController::cannotSetDefaultMessage(),
          WzVolumeController::deviceNotFoundMessage(), WzTabController::nextTitle()})
        check(QStringLiteral("message"), text);
    for (auto kind : {InputProblem::Kind::Muted, InputProblem::Kind::Suspended,
                      InputProblem::Kind::Unplugged, InputProblem::Kind::ServerGone,
                      InputProblem::Kind::NoServer, InputProblem::Kind::ServerNoAnswer})
        check(QStringLiteral("problem"), InputProblem::sentence(kind, QStringLiteral("device")));
    EXPECT_THAT(texts.unmarked, IsEmpty());
}

} // namespace
