#include "MonitorShell.h"

#include "OmvoAboutController.h"
#include "OmvoAdvancedController.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"
#include "OmvoWebUpdateController.h"
#include "RecordingDelivery.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// A page whose controller is not built yet: its title only.
QWidget *titledPage(const QString &title)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *heading = new QLabel(title, page);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addStretch();
    return page;
}
} // namespace

MonitorShell::MonitorShell(Dialogs &dialogs)
{
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    mDelivery = std::make_unique<RecordingDelivery>(recordings, dialogs);

    auto *advancedPage = new QWidget;
    mAdvancedController = new OmvoAdvancedController(advancedPage, dialogs);
    auto *recordingsPage = new QWidget;
    mRecordingsController = new OmvoRecordingsController(recordingsPage, *mDelivery);
    auto *aboutPage = new QWidget;
    mAboutController = new OmvoAboutController(aboutPage);
    auto *generalPage = new QWidget;

    mTabController = std::make_unique<OmvoTabController>(
        std::array<QWidget *, OmvoTabController::PageCount>{generalPage, advancedPage,
                                                            recordingsPage, aboutPage,
                                                            titledPage(QObject::tr("Kwibbel"))},
        recordings, dialogs);
    mTabController->setProcessMissing([this] { mRecordingsController->processMissing(); });
    buildRecording(generalPage, dialogs);
    mTabController->awakeFromNib();
    mUpdateController =
        std::make_unique<OmvoWebUpdateController>(OmvoWebUpdateController::Source::ofThisBuild());
    mUpdateController->awakeFromNib();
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
    mAudioController = std::make_unique<OmvoAudioController>(std::move(neighbours), dialogs);
    mGeneralController =
        new OmvoGeneralController(generalPage, *mAudioController, *mTabController, dialogs,
                                  [this] { mRecordingsController->refreshRecordingsList(); });
}
