/*
 * Drives an OmvoTabController, built anew for each test over plain page widgets, through its
 * methods, menu actions and simulated clicks, then reads back the window, the page stack and the
 * tray item. A second controller sits on the advanced page, so that closing the window has a text
 * field to store. Preferences, icon theme and desktop file name belong to the whole process, so
 * SetUp clears the first and the theme case resets the names it changes. Several cases check an
 * order of events: missing files are processed before their page shows, and a late tray item takes
 * on the state reached before it existed.
 */
#include "OmvoAdvancedController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

class TabControllerTest : public testing::Test
{
protected:
    // The advanced controller is created on its page before the pages go to the tab controller,
    // and the callback is set before initializeWidgets runs. No tray host is announced here, so
    // each test decides whether there is one.
    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        recordings.clear();
        std::array<QWidget *, OmvoTabController::PageCount> pages{};
        for (QWidget *&page : pages)
            page = new QWidget;
        advanced = new OmvoAdvancedController(pages[OmvoTabController::Advanced], dialogs);
        tab = std::make_unique<OmvoTabController>(pages, recordings, dialogs);
        tab->setProcessMissing([this] {
            processMissingCalls++;
            // Records the page that is current while the callback runs, which tells whether the
            // switch to the recordings page comes before or after it.
            pageWhenProcessing = tab->tabView->currentIndex();
        });
        tab->initializeWidgets();
    }

    // Which page buttons are on.
    std::vector<bool> buttonsOn() const
    {
        std::vector<bool> on;
        for (QPushButton *button : tab->pageButtons())
            on.push_back(button->isChecked());
        return on;
    }
    // The expected value for buttonsOn: only(1) is false, true, then false for the remaining
    // pages. Comparing whole vectors also proves that there is one button per page.
    static std::vector<bool> only(int page)
    {
        std::vector<bool> on(OmvoTabController::PageCount, false);
        on[page] = true;
        return on;
    }

    // Dialogs and recordings are declared before tab, so they are destroyed after the controller
    // that was given them.
    ScriptedDialogs dialogs;
    OmvoRecordingsManager recordings;
    std::unique_ptr<OmvoTabController> tab;
    OmvoAdvancedController *advanced = nullptr;
    int processMissingCalls = 0;
    // No page has a negative index, so -1 cannot pass for a page if the callback never ran.
    int pageWhenProcessing = -1;
};

TEST_F(TabControllerTest, StartsOnTheGeneralPageWithTheIdleIcon)
{
    tab->setTrayHost(true);
    EXPECT_FALSE(tab->window()->isVisible());
    EXPECT_EQ(tab->tabView->currentIndex(), OmvoTabController::General);
    EXPECT_EQ(buttonsOn(), only(OmvoTabController::General));
    EXPECT_EQ(&tab->shownIcon(), &tab->idleIcon());
    // The tray item returns its icon by value, so addresses cannot be compared here; copies of a
    // QIcon share their cache key.
    EXPECT_EQ(tab->statusItem()->icon().cacheKey(), tab->idleIcon().cacheKey());
    EXPECT_EQ(tab->window()->windowTitle(), Variant::kMonitorName);
}

TEST_F(TabControllerTest, WithoutATrayHostTheWindowIsShown)
{
    // The tray item does not exist until a host is announced; a host reported as absent shows the
    // window instead of creating one.
    EXPECT_EQ(tab->statusItem(), nullptr);
    tab->setTrayHost(false);
    EXPECT_TRUE(tab->window()->isVisible());
    EXPECT_EQ(tab->statusItem(), nullptr);
}

// A panel that starts after the program gets the icon, as it looks now; one that goes takes it
// away until it is back.
TEST_F(TabControllerTest, ATrayHostThatComesLateGetsTheIconAsItIsNow)
{
    tab->setTrayHost(false);
    // The login state changes while there is no tray item, so the controller has to keep it and
    // apply it when the item is created.
    tab->showWaitingForLogin(true);
    tab->setTrayHost(true);
    ASSERT_NE(tab->statusItem(), nullptr);
    EXPECT_TRUE(tab->statusItem()->isVisible());
    EXPECT_EQ(tab->statusItem()->toolTip(), tab->toolTip());
    EXPECT_THAT(tab->toolTip().toStdString(), testing::HasSubstr("waiting for the login"));
    EXPECT_EQ(tab->statusItem()->icon().cacheKey(), tab->recordingIcon().cacheKey());
    EXPECT_EQ(tab->statusItem()->contextMenu(), tab->menu());

    tab->setTrayHost(false);
    // The item is hidden, not deleted, when the host goes, so the pointer stays usable and the
    // same item can return.
    EXPECT_FALSE(tab->statusItem()->isVisible());
    tab->setTrayHost(true);
    EXPECT_TRUE(tab->statusItem()->isVisible());
}

// Installed, the theme's symbolic tray icons are taken by name, which tray hosts draw in the
// panel's colours; without them (as in the other cases here) the drawn pictures serve.
TEST_F(TabControllerTest, TheTrayTakesTheThemesSymbolicIconsWhereThereAreAny)
{
    // An icon has a name only if it came from a theme, so an empty name together with a non-null
    // icon means a drawn picture.
    EXPECT_TRUE(tab->idleIcon().name().isEmpty());
    EXPECT_FALSE(tab->idleIcon().isNull());

    const QString id = QString::fromLatin1(Variant::kMonitorName).toLower();
    const QString name = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(id);
    // The system's hicolor theme says which folders it has (package hicolor-icon-theme).
    QIcon::setThemeSearchPaths(
        {QStringLiteral(OMVO_TEST_SHARE_DIR "/icons"), QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    std::array<QWidget *, OmvoTabController::PageCount> pages{};
    for (QWidget *&page : pages)
        page = new QWidget;
    // The fixture's controller was set up before the theme was, so a second one is needed, with
    // pages of its own because the others were already given to tab.
    OmvoTabController themed(pages, recordings, dialogs);
    themed.initializeWidgets();

    EXPECT_EQ(themed.idleIcon().name(), id + "-tray-symbolic");
    EXPECT_EQ(themed.recordingIcon().name(), id + "-tray-recording-symbolic");
    // Drawn from the SVG files (Qt's SVG icon engine, package libqt6svg6).
    EXPECT_FALSE(themed.idleIcon().pixmap(22).isNull());
    EXPECT_FALSE(themed.recordingIcon().pixmap(22).isNull());
    // These settings outlive the test. The checks above are EXPECT and not ASSERT, so a failed one
    // still lets the function reach this reset.
    QGuiApplication::setDesktopFileName(name);
    QIcon::setThemeName(QString());
}

TEST_F(TabControllerTest, MenuHasItsTitleAndImages)
{
    const QList<QAction *> items = tab->menu()->actions();
    // Fatal on a mismatch, since the lines below index up to items[5].
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), QString("Open %1…").arg(Variant::kMonitorName));
    for (const int index : {0, 2, 3, 5})
        EXPECT_FALSE(items[index]->icon().isNull()) << index;
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[4]->isSeparator());
}

TEST_F(TabControllerTest, EachPageButtonSelectsItsPageAndIsTheOnlyOneOn)
{
    // Clicking the button of the page already shown leaves it on.
    for (const int page : {1, 2, 3, 4, 0, 0, 3}) {
        QTest::mouseClick(tab->pageButtons()[page], Qt::LeftButton);
        EXPECT_EQ(tab->tabView->currentIndex(), page);
        EXPECT_EQ(buttonsOn(), only(page)) << page;
    }
}

TEST_F(TabControllerTest, RecordingsPageProcessesMissingFilesBeforeItShows)
{
    tab->tabRecordings();
    EXPECT_EQ(processMissingCalls, 1);
    // The page before the switch was still current during the callback, so the files are processed
    // first.
    EXPECT_EQ(pageWhenProcessing, OmvoTabController::General);
    EXPECT_EQ(tab->tabView->currentIndex(), OmvoTabController::Recordings);
}

TEST_F(TabControllerTest, IconBlinksEveryThreeQuartersOfASecondStartingWithRecording)
{
    tab->setTrayHost(true);
    tab->startBlinking();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(&tab->shownIcon(), &tab->recordingIcon());
    EXPECT_EQ(tab->blinkTimer().interval(), 750);

    // A spy's wait runs the event loop until the next timeout; 2000 ms leaves ample room for a 750
    // ms interval.
    QSignalSpy ticks(&tab->blinkTimer(), &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(2000));
    // The timer may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_EQ(&tab->shownIcon(), &tab->idleIcon());
    EXPECT_EQ(tab->statusItem()->icon().cacheKey(), tab->idleIcon().cacheKey());

    ASSERT_TRUE(ticks.wait(2000));
    // Two early ticks take at least 2 × 712.5 = 1425 ms, so 1400 leaves a little slack for the
    // clock, which starts just after the timer.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(&tab->shownIcon(), &tab->recordingIcon());

    tab->stopBlinking();
    EXPECT_EQ(&tab->shownIcon(), &tab->idleIcon());
    EXPECT_FALSE(tab->blinkTimer().isActive());
}

TEST_F(TabControllerTest, StopInTheIdlePhaseStillShowsTheIdleIcon)
{
    tab->startBlinking();
    // Called by hand to reach the idle phase without waiting for the timer. The next start must
    // show the recording icon again and not continue from the phase in which the last run stopped.
    tab->blink();
    tab->stopBlinking();
    tab->startBlinking();
    EXPECT_EQ(&tab->shownIcon(), &tab->recordingIcon());
    tab->stopBlinking();
    EXPECT_EQ(&tab->shownIcon(), &tab->idleIcon());
}

TEST_F(TabControllerTest, AboutFromTheMenuOpensTheClosedWindowOnTheAboutPage)
{
    tab->window()->close();
    ASSERT_FALSE(tab->window()->isVisible());
    tab->menu()->actions()[2]->trigger();
    EXPECT_TRUE(tab->window()->isVisible());
    EXPECT_EQ(tab->tabView->currentIndex(), OmvoTabController::About);
    EXPECT_EQ(buttonsOn(), only(OmvoTabController::About));
}

TEST_F(TabControllerTest, ClosingTheWindowStoresTheFieldBeingEdited)
{
    tab->tabAdvanced();
    tab->openOmvoMonitor();
    // Without an active window setFocus would not give the field real keyboard focus, and closing
    // would have no edit to end.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab->window()));
    advanced->textPrefix->setFocus();
    advanced->textPrefix->selectAll();
    QTest::keyClicks(advanced->textPrefix, "typed");
    // Typing alone does not store anything: the preference still reads "vm", so the new value
    // found later must come from closing.
    ASSERT_EQ(OmvoPrefs::getStringForKey(OmvoPrefs::kFileNamePrefix), "vm");

    EXPECT_TRUE(tab->window()->close());
    EXPECT_FALSE(tab->window()->isVisible());
    EXPECT_EQ(OmvoPrefs::getStringForKey(OmvoPrefs::kFileNamePrefix), "typed");
}

TEST_F(TabControllerTest, QuittingSavesTheRecordingsList)
{
    const QString folder = TestEnvironment::makeFolder("quit-recordings");
    OmvoPrefs::setString(folder, OmvoPrefs::kRecordedFilesLocation);
    const QString take = TestEnvironment::writeFile(folder + "/vm take.wav", "RIFF");
    recordings.addRecording(std::make_shared<OmvoRecording>(take));
    ASSERT_TRUE(
        OmvoPrefs::getArrayForKey(OmvoPrefs::kListOfRecordings).value_or(QStringList()).isEmpty());

    // The real quit: the event loop ends and the application announces it.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // A quit requested before the loop runs has no effect, hence the zero timer, which fires once
    // exec is under way.
    QCoreApplication::exec();

    // A separate manager reads the list from the preferences, so the result cannot come from the
    // first manager's memory.
    OmvoRecordingsManager reloaded;
    reloaded.loadFromPref();
    ASSERT_EQ(reloaded.size(), 1);
    EXPECT_EQ(reloaded.recordingAtIndex(0)->fpath(), take);
}

} // namespace
