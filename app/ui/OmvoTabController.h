#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class Dialogs;
class OmvoRecordingsManager;
class QMenu;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QWidget;

// The tray item with its menu, the main window with its five pages, the blink of the tray icon
// while a take is recorded, and what happens when the window closes and the program quits.
class OmvoTabController : public QObject
{
    Q_OBJECT

public:
    enum Page
    {
        General,
        Advanced,
        Recordings,
        About,
        Kwibbel,
        PageCount
    };
    static constexpr int kBlinkInterval = 750; // ms

    // Takes the five pages (in the order of Page) into its main window.
    OmvoTabController(const std::array<QWidget *, PageCount> &pages,
                      OmvoRecordingsManager &recordings, Dialogs &dialogs);
    ~OmvoTabController() override;

    // What the Recordings page does before it is shown: check the recordings list for missing
    // files.
    void setProcessMissing(std::function<void()> processMissing);

    // Selects the first page and readies the tray item's icon, tool tip and menu.
    void initializeWidgets();
    // Whether the desktop has a tray host now. The first answer after the start decides
    // whether the main window opens: without a host it does, so the program is never
    // invisible. The tray item is made when a host is there, at the start or later, and
    // hidden while none is.
    void setTrayHost(bool available);

    void openOmvoMonitor();
    void aboutOmvoMonitor();
    void showHelp();
    void tabGeneral() { selectPage(General); }
    void tabAdvanced() { selectPage(Advanced); }
    void tabRecordings();
    void tabAbout() { selectPage(About); }
    void tabKwibbel() { selectPage(Kwibbel); }

    void startBlinking();
    void stopBlinking();
    void blink();
    // A take waits for the login: the tray item says so in its tool tip and shows the
    // recording icon until the take starts or is refused.
    void showWaitingForLogin(bool waiting);

    // Ends the editing of the window's text field (it stores its value), then allows the close.
    bool windowShouldClose();
    // Saves the recordings list, then ends editing. Connected to the application's quit.
    void applicationWillTerminate();

    // Outlets, for the recording controller and the tests.
    std::array<QPushButton *, PageCount> pageButtons() const { return mPageButtons; }
    QStackedWidget *tabView = nullptr;
    QWidget *window() const { return mWindow.get(); }
    QMenu *menu() const { return mMenu.get(); }
    // None until a tray host has been seen.
    QSystemTrayIcon *statusItem() const { return mStatusItem.get(); }
    const QString &toolTip() const { return mToolTip; }
    bool isBlinkRecording() const { return mBlinkRecording; }
    const QTimer &blinkTimer() const { return mTimer; }
    // The icon shown now: mImage or mRecImage.
    const QIcon &shownIcon() const { return *mShown; }
    const QIcon &idleIcon() const { return mImage; }
    const QIcon &recordingIcon() const { return mRecImage; }

private:
    void buildWindow(const std::array<QWidget *, PageCount> &pages);
    void buildMenu();
    void selectPage(Page page);
    void showIcon(const QIcon &icon);
    void createStatusItem();
    void endEditing();
    bool eventFilter(QObject *watched, QEvent *event) override;

    OmvoRecordingsManager &mRecordings;
    Dialogs &mDialogs;
    std::function<void()> mProcessMissing;
    std::unique_ptr<QWidget> mWindow;
    std::array<QPushButton *, PageCount> mPageButtons{};
    std::unique_ptr<QMenu> mMenu;
    std::unique_ptr<QSystemTrayIcon> mStatusItem;
    QString mToolTip;
    bool mTrayHostKnown = false;
    QIcon mImage;
    QIcon mRecImage;
    const QIcon *mShown = &mImage;
    QTimer mTimer;
    bool mBlinkRecording = false;
};
