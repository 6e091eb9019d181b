// Every text the main window and its dialogs show is marked for translation. The build's marked
// translation catalogue "translates" each marked text to itself behind a mark; with it installed, a
// text written without tr() is the one that shows without the mark.
#include "MarkedTexts.h"
#include "MonitorShell.h"
#include "OmvoAdvancedController.h"
#include "OmvoGeneralController.h"
#include "OmvoPrefs.h"
#include "OmvoTabController.h"
#include "ScriptedDialogs.h"
#include "TakeControl.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QApplication>
#include <QDir>

#include <gmock/gmock.h>

using testing::IsEmpty;

namespace {

class TranslationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        texts.setProgramName(QLatin1String(Variant::kMonitorName));
        ASSERT_TRUE(texts.install(QLatin1String(Variant::kMonitorName)));
        OmvoPrefs::prefs().clear();
        shell = std::make_unique<MonitorShell>(dialogs);
    }
    void TearDown() override { shell.reset(); }

    void check(const QString &where, const QString &text) { texts.check(where, text); }

    MarkedTexts texts;
    ScriptedDialogs dialogs;
    std::unique_ptr<MonitorShell> shell;
};

TEST_F(TranslationTest, everyTextOfTheMainWindowAndTrayMenuIsMarked)
{
    // The whole window was walked, not an empty one.
    EXPECT_GT(texts.checkAllWindows(), 50);
    EXPECT_THAT(texts.unmarked, IsEmpty());
}

TEST_F(TranslationTest, everyTextOfTheAlertsAndChoosersIsMarked)
{
    const QString file =
        TestEnvironment::writeFile(QDir::homePath() + QStringLiteral("/file"), "x");
    dialogs.paths = {file};
    shell->generalController().browseDestinationFolder();
    shell->advancedController().choosePathToExecutable();
    shell->tabController().showHelp();
    for (int encoding : {0, 1}) {
        OmvoPrefs::setInt(encoding, OmvoPrefs::kAudioEncoding);
        shell->generalController().canRecAndUploadMode();
    }

    ASSERT_EQ(dialogs.calls.size(), 6);
    for (const ScriptedDialogs::Call &call : dialogs.calls) {
        for (const QString &text :
             {call.title, call.message, call.chooser.prompt, call.chooser.message})
            check(call.kind, text);
        for (const QString &button : call.buttons)
            check(call.kind, button);
    }
    check(QStringLiteral("take"), TakeControl::deviceNotFoundMessage());
    check(QStringLiteral("take"), TakeControl::deviceUnpluggedMessage());
    EXPECT_THAT(texts.unmarked, IsEmpty());
}

} // namespace
