// The wizard for those who do not see its pictures or do not use a mouse, page by page.
#include "AccessibleControls.h"
#include "AlertSound.h"
#include "ScriptedDialogs.h"
#include "SoundServer.h"
#include "WizardWindow.h"
#include "WzTabController.h"

#include <gmock/gmock.h>

namespace {

TEST(WizardAccessibilityTest, EveryPageWorksWithoutPicturesAndMouse)
{
    ScriptedDialogs dialogs;
    SoundServer server;
    AlertSound sound;
    WizardWindow window({dialogs, server, sound, {}, {}, [] {}});
    window.show();
    AccessibleControls::Counts counts;
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        AccessibleControls::expectAccessible(&window, counts);
        window.tabController().next();
    }
    EXPECT_GT(counts.controls, 8);
}

} // namespace
