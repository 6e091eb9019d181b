#include "MonitorShell.h"

#include "KwibbelController.h"
#include "Log.h"
#include "OmvoAboutController.h"
#include "OmvoAdvancedController.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoLoginController.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"
#include "OmvoWebController.h"
#include "OmvoWebUpdateController.h"
#include "ProgressWaitPanel.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "TakeControl.h"

#include "Variant.h"

#include <QSystemTrayIcon>
#include <QWidget>

MonitorShell::MonitorShell(Dialogs &dialogs)
{
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    mDelivery = std::make_unique<RecordingDelivery>(recordings, dialogs);
    mWaitPanel = std::make_unique<ProgressWaitPanel>();
    mLoginController = std::make_unique<OmvoLoginController>(dialogs, *mWaitPanel);
    mSharing =
        std::make_unique<RecordingSharing>(recordings, *mLoginController, dialogs, *mWaitPanel);
    // The web engine starts with the first preview, not with the program.
    mSharing->setPreview([this, &dialogs](const QString &link, const QString &address) {
        if (!mWebController)
            mWebController = std::make_unique<OmvoWebController>(dialogs);
        mWebController->setShownLink(link);
        return mWebController->loadURL(address);
    });

    auto *advancedPage = new QWidget;
    mAdvancedController = new OmvoAdvancedController(advancedPage, dialogs);
    auto *recordingsPage = new QWidget;
    mRecordingsController = new OmvoRecordingsController(recordingsPage, *mDelivery, *mSharing);
    auto *aboutPage = new QWidget;
    mAboutController = new OmvoAboutController(aboutPage);
    auto *generalPage = new QWidget;
    auto *kwibbelPage = new QWidget;
    mKwibbelController = new KwibbelController(kwibbelPage, *mLoginController, dialogs);
    mKwibbelController->setRecordingsRefresh(
        [this] { mRecordingsController->updateButtonStatus(); });

    mTabController = std::make_unique<OmvoTabController>(
        std::array<QWidget *, OmvoTabController::PageCount>{generalPage, advancedPage,
                                                            recordingsPage, aboutPage, kwibbelPage},
        recordings, dialogs);
    mTabController->setProcessMissing([this] { mRecordingsController->processMissing(); });
    buildRecording(generalPage, dialogs);
    mTabController->awakeFromNib();
    mUpdateController =
        std::make_unique<OmvoWebUpdateController>(OmvoWebUpdateController::Source::ofThisBuild());
    mUpdateController->awakeFromNib();
    mAudioController->recoverInterruptedTake();
}

MonitorShell::~MonitorShell() = default;

void MonitorShell::buildRecording(QWidget *generalPage, Dialogs &dialogs)
{
    OmvoAudioController::Neighbours neighbours;
    neighbours.recordingStarted = [this] { mAdvancedController->onRecordingStarted(); };
    neighbours.recordingStopped = [this] { mAdvancedController->onRecordingStopped(); };
    neighbours.createOutputPath = [this](int format) {
        return mDelivery->createOutputPath(format);
    };
    neighbours.refreshRecordingsList = [this] { mRecordingsController->refreshRecordingsList(); };
    neighbours.attachFile = &RecordingDelivery::attachFile;
    neighbours.uploadAccount = [this] { return mLoginController->currentLogin(); };
    neighbours.loginPending = [this] { return mLoginController->isLoginPending(); };
    neighbours.showBrowser = [this](OmvoRecording &recording) { mSharing->showBrowser(recording); };
    neighbours.notifyUser = [this](const QString &message) {
        Log::info(message);
        if (QSystemTrayIcon *tray = mTabController->statusItem())
            tray->showMessage(QString::fromLatin1(Variant::kMonitorName), message);
    };
    neighbours.waitPanel = mWaitPanel.get();
    mAudioController = std::make_unique<OmvoAudioController>(std::move(neighbours), dialogs);
    mGeneralController =
        new OmvoGeneralController(generalPage, *mAudioController, *mTabController, dialogs,
                                  [this] { mRecordingsController->refreshRecordingsList(); });
    TakeControl &takes = mGeneralController->takeControl();
    QObject::connect(mLoginController.get(), &OmvoLoginController::loginFinished, &takes,
                     &TakeControl::loginFinished);
    QObject::connect(&takes, &TakeControl::waitingForLoginChanged, mTabController.get(),
                     &OmvoTabController::showWaitingForLogin);
}
