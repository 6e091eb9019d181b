#include "MonitorShell.h"

#include "OmvoAboutController.h"
#include "OmvoAdvancedController.h"
#include "OmvoAudioController.h"
#include "OmvoGeneralController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"
#include "RecordingNames.h"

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
    OmvoRecordingsManager &catalogue = OmvoRecordingsManager::sharedInstance();
    catalogue.refresh();

    auto *advancedPage = new QWidget;
    mAdvancedController = new OmvoAdvancedController(advancedPage, dialogs);
    auto *aboutPage = new QWidget;
    mAboutController = new OmvoAboutController(aboutPage);
    auto *generalPage = new QWidget;

    mTabController = std::make_unique<OmvoTabController>(
        std::array<QWidget *, OmvoTabController::PageCount>{
            generalPage, advancedPage, titledPage(QObject::tr("Recordings")), aboutPage,
            titledPage(QObject::tr("Kwibbel"))},
        catalogue, dialogs);
    // Until the recordings page has its controller, checking for missing files is re-reading
    // the catalogue.
    mTabController->setProcessMissing([&catalogue] { catalogue.refresh(); });
    buildRecording(generalPage, dialogs);
    mTabController->awakeFromNib();
}

MonitorShell::~MonitorShell() = default;

void MonitorShell::buildRecording(QWidget *generalPage, Dialogs &dialogs)
{
    OmvoAudioController::Neighbours neighbours;
    neighbours.recordingStarted = [this] { mAdvancedController->onRecordingStarted(); };
    neighbours.recordingStopped = [this] { mAdvancedController->onRecordingStopped(); };
    neighbours.createOutputPath = [](int format) {
        QStringList paths = OmvoRecordingsManager::sharedInstance().paths();
        return RecordingNames::outputPath(
            OmvoPrefs::getStringForKey(OmvoPrefs::kRecordedFilesLocation).value_or(QString()),
            OmvoPrefs::getStringForKey(OmvoPrefs::kFileNamePrefix).value_or(QString()), format,
            OmvoPrefs::getIntForKey(OmvoPrefs::kAudioEncoding), QDateTime::currentDateTime(),
            paths);
    };
    neighbours.refreshRecordingsList = [] {};
    neighbours.attachFile = [](const QString &) { return -1; };
    mAudioController = std::make_unique<OmvoAudioController>(std::move(neighbours), dialogs);
    mGeneralController =
        new OmvoGeneralController(generalPage, *mAudioController, *mTabController, dialogs, [] {});
}
