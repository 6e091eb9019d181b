#pragma once

#include "WizardWindow.h"
#include "WzLevelController.h"
#include "WzTabController.h"
#include "WzVolumeController.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The wizard's pages as a test walks them. A page's test starts once the sound server's answers
// are in: each step waits for them.
namespace WizardSteps {

inline void settle(WizardWindow &window)
{
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !window.levelController().isLooking() && !window.volumeController().isLooking();
        },
        5000));
}

inline void goNext(WizardWindow &window)
{
    window.tabController().next();
    settle(window);
}

inline void goBack(WizardWindow &window)
{
    window.tabController().back();
    settle(window);
}

inline void goTo(WizardWindow &window, int page)
{
    while (window.tabView()->currentIndex() < page)
        goNext(window);
    while (window.tabView()->currentIndex() > page)
        goBack(window);
}

} // namespace WizardSteps
