/*
 * Runs the main window with its pages, the tray item and the blink of its icon. The constructor
 * builds the window and the menu; initializeWidgets must come next, before setTrayHost, because it
 * loads the icons and the tool tip that a tray item is made with. The current icon and tool tip
 * are kept in members, so a change made while there is no tray item still shows once one is made.
 * At quit the recordings list is saved, a pending edit is ended and the preferences are synced.
 */
#include "OmvoTabController.h"

#include "Dialogs.h"
#include "OmvoImages.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "Variant.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {
const QColor kPageBackground(0x2b, 0x30, 0x37);
const QColor kPageText(0xe6, 0xe8, 0xeb);

QString applicationName()
{
    return QLatin1String(Variant::kMonitorName);
}
} // namespace

OmvoTabController::OmvoTabController(const std::array<QWidget *, PageCount> &pages,
                                     OmvoRecordingsManager &recordings, Dialogs &dialogs)
    : mRecordings(recordings), mDialogs(dialogs)
{
    buildWindow(pages);
    buildMenu();
    // The timer only gets its interval here; startBlinking starts it. At 750 ms a change, a full
    // blink takes 1500 ms.
    mTimer.setInterval(kBlinkInterval);
    connect(&mTimer, &QTimer::timeout, this, &OmvoTabController::blink);
}

// Defined here because deleting the window, menu and tray item needs their complete types, which
// the header only declares. Members go in reverse order of declaration, so the tray item goes
// before the menu it uses but does not own.
OmvoTabController::~OmvoTabController() = default;

void OmvoTabController::buildWindow(const std::array<QWidget *, PageCount> &pages)
{
    mWindow = std::make_unique<QWidget>();
    mWindow->setObjectName(QStringLiteral("mainWindow"));
    // A dark page background; labels read light on it, check boxes and radio buttons white.
    QPalette palette = mWindow->palette();
    palette.setColor(QPalette::Window, kPageBackground);
    palette.setColor(QPalette::WindowText, kPageText);
    mWindow->setPalette(palette);
    mWindow->setAutoFillBackground(true);
    mWindow->resize(640, 420);
    mWindow->installEventFilter(this);

    // Titles, actions and pages are matched by position and must keep the order of Page. For i = 2
    // the button reads Recordings, its shortcut is Ctrl+3 and it calls tabRecordings.
    const std::array<QString, PageCount> titles = {tr("General"), tr("Advanced"), tr("Recordings"),
                                                   tr("About"), tr("Kwibbel")};
    const std::array<void (OmvoTabController::*)(), PageCount> actions = {
        &OmvoTabController::tabGeneral, &OmvoTabController::tabAdvanced,
        &OmvoTabController::tabRecordings, &OmvoTabController::tabAbout,
        &OmvoTabController::tabKwibbel};

    auto *buttonRow = new QHBoxLayout;
    tabView = new QStackedWidget(mWindow.get());
    for (int i = 0; i < PageCount; ++i) {
        auto *button = new QPushButton(titles[i], mWindow.get());
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setToolTip(tr("Ctrl+%1").arg(i + 1));
        connect(button, &QPushButton::clicked, this, actions[i]);
        // Ctrl+1 … Ctrl+5 switch pages, as tabs do in most desktop programs.
        auto *shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), mWindow.get());
        connect(shortcut, &QShortcut::activated, this, actions[i]);
        buttonRow->addWidget(button);
        mPageButtons[i] = button;
        // The stack becomes the page's parent, so the pages are deleted with the window. The
        // page's place in the stack equals its Page value, which selectPage relies on.
        tabView->addWidget(pages[i]);
    }
    buttonRow->addStretch();

    auto *column = new QVBoxLayout(mWindow.get());
    column->addLayout(buttonRow);
    column->addWidget(tabView, 1);
}

void OmvoTabController::buildMenu()
{
    mMenu = std::make_unique<QMenu>();
    // Item 0's title is a format that initializeWidgets fills with the program's name.
    mMenu->addAction(tr("Open %1…"), this, &OmvoTabController::openOmvoMonitor);
    mMenu->addSeparator();
    mMenu->addAction(tr("About"), this, &OmvoTabController::aboutOmvoMonitor);
    mMenu->addAction(tr("Help"), this, &OmvoTabController::showHelp);
    mMenu->addSeparator();
    mMenu->addAction(tr("Quit"), qApp, &QCoreApplication::quit);
}

// May be left unset: tabRecordings then shows its page without the check.
void OmvoTabController::setProcessMissing(std::function<void()> processMissing)
{
    mProcessMissing = std::move(processMissing);
}

void OmvoTabController::showWaitingForLogin(bool waiting)
{
    mToolTip = waiting
                   ? tr("%1: waiting for the login to the upload server…").arg(applicationName())
                   : applicationName();
    if (mStatusItem)
        mStatusItem->setToolTip(mToolTip);
    // startBlinking sets mBlinkRecording, so a wait that ends right after it changes the tool tip
    // but leaves the recording icon in place.
    if (!mBlinkRecording)
        showIcon(waiting ? mRecImage : mImage);
}

// Must run once only: the first menu item loses its %1 here, and a second run would connect the
// quit signals twice.
void OmvoTabController::initializeWidgets()
{
    selectPage(General);

    // The theme's symbolic icons, which tray hosts that take icons by name draw in the panel's
    // colours; the drawn pictures where no theme has them.
    const QString id = QGuiApplication::desktopFileName();
    // The theme icon names begin with the application's desktop file name, so that must be set
    // before this runs.
    mImage = QIcon::fromTheme(id + QStringLiteral("-tray-symbolic"),
                              QIcon(OmvoImages::named(QStringLiteral("menubaricon"))));
    mRecImage = QIcon::fromTheme(id + QStringLiteral("-tray-recording-symbolic"),
                                 QIcon(OmvoImages::named(QStringLiteral("menubarrecicon"))));
    mToolTip = applicationName();

    const QList<QAction *> items = mMenu->actions();
    // The positions count the separators: 0 Open, 1 separator, 2 About, 3 Help, 4 separator, 5
    // Quit. Adding or moving an item in buildMenu shifts them.
    const std::array<std::pair<int, const char *>, 4> images = {
        {{0, "settings"}, {2, "about"}, {3, "help"}, {5, "exit"}}};
    for (const auto &[index, name] : images)
        items[index]->setIcon(QIcon(OmvoImages::named(QLatin1String(name))));

    mWindow->setWindowTitle(applicationName());
    items[0]->setText(items[0]->text().arg(applicationName()));

    connect(qApp, &QCoreApplication::aboutToQuit, this,
            &OmvoTabController::applicationWillTerminate);
    // The session may end the process after asking to save, without a quit.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this] { mRecordings.saveToPref(); });
}

void OmvoTabController::setTrayHost(bool available)
{
    // Only the first answer can open the window. With false, true, false the first call opens it,
    // the second makes the tray item and the third just hides that item.
    if (!mTrayHostKnown && !available)
        openOmvoMonitor();
    mTrayHostKnown = true;
    if (available && !mStatusItem)
        createStatusItem();
    if (mStatusItem)
        mStatusItem->setVisible(available);
}

// Made only once a host is there: Qt decides how it talks to the tray when the first tray
// item is made, and would never use a StatusNotifierItem host that came later.
void OmvoTabController::createStatusItem()
{
    // An item made in the middle of a take or a login wait starts with the icon and tool tip that
    // apply at that moment.
    mStatusItem = std::make_unique<QSystemTrayIcon>(*mShown);
    mStatusItem->setToolTip(mToolTip);
    mStatusItem->setContextMenu(mMenu.get());
    connect(mStatusItem.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a plain click; the other reasons, such as a middle click, do not open
                // the window.
                if (reason == QSystemTrayIcon::Trigger)
                    openOmvoMonitor();
            });
}

void OmvoTabController::openOmvoMonitor()
{
    // showNormal also restores a minimised window; raise and activateWindow bring forward one that
    // is already open behind others.
    mWindow->showNormal();
    mWindow->raise();
    mWindow->activateWindow();
}

void OmvoTabController::aboutOmvoMonitor()
{
    // The page is chosen first, so that a hidden window does not appear with the previous page.
    tabAbout();
    openOmvoMonitor();
}

void OmvoTabController::showHelp()
{
    mDialogs.alert(tr("Help"),
                   tr("Press button A or B of the device to record a message; each button does "
                      "what its mode on the General page says. The Recordings page lists your "
                      "recordings, the Advanced page sets how files are named and encoded."));
}

void OmvoTabController::tabRecordings()
{
    // The list must be current before the page shows it.
    if (mProcessMissing)
        mProcessMissing();
    selectPage(Recordings);
}

void OmvoTabController::selectPage(Page page)
{
    tabView->setCurrentIndex(page);
    // A click toggles a checkable button, so clicking the current page's button would uncheck it;
    // setting every button here checks it again.
    for (int i = 0; i < PageCount; ++i)
        mPageButtons[i]->setChecked(i == page);
}

void OmvoTabController::showIcon(const QIcon &icon)
{
    // A pointer is kept, not a copy, so the icon passed must live as long as the controller:
    // mImage or mRecImage, not a temporary.
    mShown = &icon;
    if (mStatusItem)
        mStatusItem->setIcon(icon);
}

// The recording icon appears at once, not at the first timeout: recording at 0 ms, idle at 750,
// recording again at 1500.
void OmvoTabController::startBlinking()
{
    mBlinkRecording = true;
    showIcon(mRecImage);
    mTimer.start();
}

void OmvoTabController::blink()
{
    mBlinkRecording = !mBlinkRecording;
    showIcon(mBlinkRecording ? mRecImage : mImage);
}

// Ends on the idle icon whichever half of the blink was showing, and also when no blink was
// running.
void OmvoTabController::stopBlinking()
{
    mTimer.stop();
    mBlinkRecording = false;
    showIcon(mImage);
}

void OmvoTabController::endEditing()
{
    // A line edit stores its value when it loses the focus (its editingFinished).
    if (QWidget *focus = mWindow->focusWidget())
        focus->clearFocus();
}

bool OmvoTabController::windowShouldClose()
{
    endEditing();
    return true;
}

void OmvoTabController::applicationWillTerminate()
{
    // sync comes last because ending the edit can still store a value in the preferences.
    mRecordings.saveToPref();
    endEditing();
    OmvoPrefs::prefs().sync();
}

// Closing the window only hides it: the program goes on in the tray.
bool OmvoTabController::eventFilter(QObject *watched, QEvent *event)
{
    // windowShouldClose ends the editing, so it is tested last and runs only for a close of the
    // main window. It answers true, which lets the close go on; a false answer would stop the
    // event here.
    if (watched == mWindow.get() && event->type() == QEvent::Close && !windowShouldClose()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
