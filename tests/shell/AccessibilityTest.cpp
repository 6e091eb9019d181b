// The main window for those who do not see its pictures or do not use a mouse, page by page.
#include "AccessibleControls.h"
#include "MonitorShell.h"
#include "OmvoPrefs.h"
#include "OmvoTabController.h"
#include "ScriptedDialogs.h"

#include <QStackedWidget>

#include <gmock/gmock.h>

namespace {

TEST(AccessibilityTest, EveryPageOfTheMainWindowWorksWithoutPicturesAndMouse)
{
    OmvoPrefs::prefs().clear();
    ScriptedDialogs dialogs;
    MonitorShell shell(dialogs);
    OmvoTabController &tab = shell.tabController();
    tab.openOmvoMonitor();
    AccessibleControls::Counts counts;
    for (int page = 0; page < OmvoTabController::PageCount; ++page) {
        SCOPED_TRACE(page);
        tab.tabView->setCurrentIndex(page);
        AccessibleControls::expectAccessible(tab.window(), counts);
    }
    // The whole window was walked: page buttons, Browse, Delete, Upload ...
    EXPECT_GT(counts.controls, 20);
    EXPECT_GT(counts.pictureButtons, 5);
}

} // namespace
