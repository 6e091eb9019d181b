/*
 * Builds the application's controllers and pages and joins them through callbacks and signals, so
 * that the controllers need not know each other. Construction runs from the shared services
 * (delivery, wait panel, login, sharing) to the pages, the tab controller that receives them, and
 * the messages; the recording part comes after these because it uses them. The desktop watches
 * follow, and the start-up login and update check are queued last for the event loop. Many
 * callbacks capture the shell itself and look up its members when called, so the shell must stay
 * in place while its controllers can still call back.
 */
#include "MonitorShell.h"

#include "DesktopNotifications.h"
#include "DesktopServices.h"
#include "DesktopSession.h"
#include "KwibbelController.h"
#include "Log.h"
#include "OmvoAboutController.h"
#include "OmvoAdvancedController.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"
#include "OmvoWebUpdateController.h"
#include "PreviewWindow.h"
#include "ProgramPlugin.h"
#include "ProgressWaitPanel.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "RemoteDesktopKeyboard.h"
#include "TakeControl.h"
#include "TrayHostWatch.h"
#include "UserMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPluginLoader>
#include <QTimer>
#include <QWidget>

MonitorShell::MonitorShell(Dialogs &dialogs)
{
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    // The order matters here: the login controller takes the wait panel by reference, and the
    // sharing takes the delivery's recordings, the login controller and the panel, so each must
    // exist before the next is built.
    mDelivery = std::make_unique<RecordingDelivery>(recordings, dialogs);
    mWaitPanel = std::make_unique<ProgressWaitPanel>();
    mLoginController = std::make_unique<OmvoLoginController>(dialogs, *mWaitPanel);
    mSharing =
        std::make_unique<RecordingSharing>(recordings, *mLoginController, dialogs, *mWaitPanel);
    // The web engine is loaded with the first preview, not with the program.
    mSharing->setPreview([this, &dialogs](const QString &link, const QString &address,
                                          std::function<void(bool loaded)> closed) {
        showPreview(dialogs, link, address, std::move(closed));
    });

    auto *advancedPage = new QWidget;
    mAdvancedController = new OmvoAdvancedController(advancedPage, dialogs);
    auto *recordingsPage = new QWidget;
    mRecordingsController = new OmvoRecordingsController(recordingsPage, *mDelivery, *mSharing);
    auto *aboutPage = new QWidget;
    mAboutController = new OmvoAboutController(aboutPage);
    // This page stays empty until buildRecording() fills it: its controller needs the tab
    // controller, which in turn needs the page in its array.
    auto *generalPage = new QWidget;
    auto *kwibbelPage = new QWidget;
    mKwibbelController = new KwibbelController(kwibbelPage, *mLoginController, dialogs);
    mKwibbelController->setRecordingsRefresh(
        [this] { mRecordingsController->updateButtonStatus(); });

    // The tab controller gets bare widgets, so the position in this array alone tells it which
    // page is which; the order differs from the one in which the pages were created.
    mTabController = std::make_unique<OmvoTabController>(
        std::array<QWidget *, OmvoTabController::PageCount>{generalPage, advancedPage,
                                                            recordingsPage, aboutPage, kwibbelPage},
        recordings, dialogs);
    mTabController->setProcessMissing([this] { mRecordingsController->processMissing(); });
    mNotifications = std::make_unique<DesktopNotifications>();
    // Built after the tab controller, whose tray item and window the messages fall back on, and
    // before buildRecording(), whose callbacks report through them.
    mMessages = std::make_unique<UserMessages>(*mTabController, *mNotifications);
    buildRecording(generalPage, dialogs);
    mTabController->initializeWidgets();
    watchDesktop();
    mUpdateController =
        std::make_unique<OmvoWebUpdateController>(OmvoWebUpdateController::Source::ofThisBuild());
    mUpdateController->setNotifier([this](const QString &version, std::function<void()> show) {
        // Passes on the result of offer(), which is false when no notification server shows the
        // message. Both placeholders are filled by one arg() call, so a percent sign inside the
        // version is not taken for the second one.
        return mMessages->offer(
            QCoreApplication::translate("MonitorShell", "Version %1 of %2 is available.")
                .arg(version, QGuiApplication::applicationDisplayName()),
            QCoreApplication::translate("MonitorShell", "Show"), std::move(show));
    });
    mAudioController->recoverInterruptedTake();
    startWhenShown();
}

// Defaulted here and not in the header, because the unique_ptr members need the complete types
// that only this file includes. Members go in reverse order of declaration, so the sharing is
// destroyed before the login controller and the wait panel it refers to.
MonitorShell::~MonitorShell() = default;

void MonitorShell::buildRecording(QWidget *generalPage, Dialogs &dialogs)
{
    // The audio controller's links to the rest of the program. Each lambda reads the shell's
    // members when it is called, so what counts is that they are set by then, not now.
    OmvoAudioController::Neighbours neighbours;
    neighbours.recordingStarted = [this] { mAdvancedController->onRecordingStarted(); };
    neighbours.recordingStopped = [this] { mAdvancedController->onRecordingStopped(); };
    neighbours.createOutputPath = [this](const Take &take) {
        return take.newOutputPath(mDelivery->recordings().paths());
    };
    neighbours.refreshRecordingsList = [this] { mRecordingsController->refreshRecordingsList(); };
    neighbours.attachFile = &RecordingDelivery::attachFile;
    neighbours.uploadAccount = [this] { return mLoginController->currentLogin(); };
    neighbours.loginPending = [this] { return mLoginController->isLoginPending(); };
    neighbours.showBrowser = [this](OmvoRecording &recording) { mSharing->showBrowser(recording); };
    neighbours.notifyUser = [this](const QString &message) { mMessages->show(message); };
    neighbours.offerLink = [this](const QString &text) { mMessages->offerLink(text); };
    // Unlike notifyUser, which can fall back to a tray balloon, this goes through the notification
    // server alone and returns false without one, so the caller learns that nothing was shown.
    neighbours.notifyProblem = [this](const QString &title, const QString &message) {
        return mMessages->tell(title, message);
    };
    neighbours.typeIntoFront = [this](const QString &text, bool thenReturn,
                                      std::function<void(bool)> typed) {
        return typeIntoFront(text, thenReturn, std::move(typed));
    };
    // Borrowed: the shell keeps the panel, which is declared before the audio controller and so
    // outlives it.
    neighbours.waitPanel = mWaitPanel.get();
    mAudioController = std::make_unique<OmvoAudioController>(std::move(neighbours), dialogs);
    mGeneralController =
        new OmvoGeneralController(generalPage, *mAudioController, *mTabController, dialogs,
                                  [this] { mRecordingsController->refreshRecordingsList(); });
    TakeControl &takes = mGeneralController->takeControl();
    // The take control belongs to the General page's controller, so these connections can only be
    // made once that controller exists. They carry a finished login to the takes, and the takes'
    // waiting state back to the tab controller.
    QObject::connect(mLoginController.get(), &OmvoLoginController::loginFinished, &takes,
                     &TakeControl::loginFinished);
    QObject::connect(&takes, &TakeControl::waitingForLoginChanged, mTabController.get(),
                     &OmvoTabController::showWaitingForLogin);
}

void MonitorShell::showPreview(Dialogs &dialogs, const QString &link, const QString &address,
                               std::function<void(bool loaded)> closed)
{
    // The loader is kept even when loading fails, so the plugin is tried once per run: after a
    // failure, each later preview goes straight to the web browser without a second warning.
    if (!mPreviewLoader) {
        mPreviewLoader =
            std::make_unique<QPluginLoader>(ProgramPlugin::path(QStringLiteral("omvo_preview")));
        if (auto *plugin = qobject_cast<PreviewPlugin *>(mPreviewLoader->instance()))
            mPreview = plugin->createWindow(dialogs);
        else
            Log::warning(QStringLiteral("The preview window cannot be loaded: %1")
                             .arg(mPreviewLoader->errorString()));
    }
    if (!mPreview) {
        // The page all the same, in the web browser.
        DesktopServices::openWithDefaultApplication(address);
        // Runs before showPreview() returns, and false says that no preview was loaded, although
        // the browser was asked to open the page.
        closed(false);
        return;
    }
    mPreview->setShownLink(link);
    mPreview->open(address, std::move(closed));
}

void MonitorShell::watchDesktop()
{
    mTrayHost = std::make_unique<TrayHostWatch>();
    QObject::connect(mTrayHost.get(), &TrayHostWatch::firstLook, mTabController.get(),
                     &OmvoTabController::setTrayHost);
    QObject::connect(mTrayHost.get(), &TrayHostWatch::availableChanged, mTabController.get(),
                     &OmvoTabController::setTrayHost);
    // Covers a watch that settled before the connections above were made, whose state would
    // otherwise not reach the tab controller.
    if (mTrayHost->settled())
        mTabController->setTrayHost(mTrayHost->available());

    mRemoteKeyboard = std::make_unique<RemoteDesktopKeyboard>();
    QObject::connect(mRemoteKeyboard.get(), &RemoteDesktopKeyboard::offeredChanged,
                     mKwibbelController, &KwibbelController::setPasteForMeOffered);
}

// The start-up login and the update check wait until the icon is in the tray (or the window is
// shown): nothing that can come a moment later is on the way to it.
void MonitorShell::startWhenShown()
{
    const auto start = [this] {
        // Even when the tray host is already known, the zero timer puts the work off until the
        // event loop runs, after the constructor has returned. The Kwibbel controller is the
        // context: if it goes first, the call is dropped.
        QTimer::singleShot(0, mKwibbelController, [this] {
            mKwibbelController->loginPressed(false);
            mUpdateController->initializeWidgets();
        });
    };
    if (mTrayHost->settled())
        start();
    else
        QObject::connect(mTrayHost.get(), &TrayHostWatch::firstLook, mKwibbelController, start,
                         Qt::SingleShotConnection);
}

// Only where no key can be sent otherwise: on X11 the paste goes through XTest.
bool MonitorShell::typeIntoFront(const QString &text, bool thenReturn,
                                 std::function<void(bool)> typed)
{
    // False means that nothing was typed and `typed` is dropped without being called, so the
    // caller must go on by itself. That is the answer on X11, when the desktop offers no remote
    // keyboard, or when the preference is 0.
    if (DesktopSession::current() == DesktopSession::Kind::X11 || !mRemoteKeyboard->offered() ||
        OmvoPrefs::getIntForKey(OmvoPrefs::kPasteLinksForMe) == 0)
        return false;
    mRemoteKeyboard->type(text, thenReturn, std::move(typed));
    return true;
}
