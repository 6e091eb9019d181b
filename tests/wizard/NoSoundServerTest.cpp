// The wizard where no sound server can be reached: the input page shows the sheet that tells
// how to install one, with its "here" link, and Next stays disabled; both pages say that no
// sound server runs. Nothing hangs.
#include "AlertSound.h"
#include "LinkTextView.h"
#include "ScriptedDialogs.h"
#include "SoundServer.h"
#include "WizardWindow.h"
#include "WzTabController.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include <gmock/gmock.h>

namespace {

TEST(NoSoundServerTest, InputPageShowsTheSheetWithItsLinkAndKeepsNextDisabled)
{
    ScriptedDialogs dialogs;
    SoundServer server;
    AlertSound sound;
    WizardWindow window({dialogs, server, sound, {}, {}, [] {}});
    window.show();
    window.tabController().next();
    // Each page names the cause: no sound server, not a missing or unplugged device.
    const std::string noServer = "No sound server runs";
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_THAT(window.volumeController().statusText->text().toStdString(),
                testing::StartsWith(noServer));
    window.soundTest()->setChecked(true);
    window.tabController().next();

    WzLevelController &input = window.levelController();
    EXPECT_FALSE(window.buttonNext()->isEnabled());
    EXPECT_TRUE(input.qtRequired->isVisible());
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_THAT(input.problemText->text().toStdString(), testing::StartsWith(noServer));
    EXPECT_TRUE(input.warningText->isHidden());
    // The word "here", and only it, links to the page that explains the installation.
    const QString text = input.qtText->toPlainText();
    const int here = text.indexOf(QStringLiteral("here"));
    ASSERT_GE(here, 0);
    int linked = 0;
    for (QTextBlock block = input.qtText->document()->begin(); block.isValid();
         block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isAnchor())
                continue;
            EXPECT_EQ(fragment.fragment().text(), QStringLiteral("here"));
            EXPECT_EQ(fragment.fragment().position(), here);
            EXPECT_EQ(format.anchorHref(), WzLevelController::kPrerequisiteAddress);
            EXPECT_TRUE(format.fontUnderline());
            ++linked;
        }
    }
    EXPECT_EQ(linked, 1);
    EXPECT_FALSE(input.qtText->cursorRects().isEmpty());

    input.okClicked();
    EXPECT_FALSE(input.qtRequired->isVisible());
    EXPECT_FALSE(window.buttonNext()->isEnabled());
    // The flow goes on as usual.
    window.tabController().back();
    EXPECT_TRUE(dialogs.calls.isEmpty());
}

} // namespace
