#include "MonitorShell.h"

#include "OmvoAboutController.h"
#include "OmvoAdvancedController.h"
#include "OmvoRecordingsController.h"
#include "OmvoRecordingsManager.h"
#include "OmvoTabController.h"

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

    auto *advancedPage = new QWidget;
    mAdvancedController = new OmvoAdvancedController(advancedPage, dialogs);
    auto *recordingsPage = new QWidget;
    mRecordingsController = new OmvoRecordingsController(recordingsPage, catalogue, dialogs);
    auto *aboutPage = new QWidget;
    mAboutController = new OmvoAboutController(aboutPage);

    mTabController = std::make_unique<OmvoTabController>(
        std::array<QWidget *, OmvoTabController::PageCount>{
            titledPage(QObject::tr("General")), advancedPage, recordingsPage,
            aboutPage, titledPage(QObject::tr("Kwibbel"))},
        catalogue, dialogs);
    mTabController->setProcessMissing([this] { mRecordingsController->processMissing(); });
    mTabController->awakeFromNib();
}

MonitorShell::~MonitorShell() = default;
