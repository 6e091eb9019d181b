/*
 * Builds the wizard's dialog: a stack of four pages, the row of buttons below it, and the
 * controllers that run the pages. The constructor's order follows what each controller takes: the
 * page comes before its controller, the Next button before the microphone test, and the flow
 * controller last. Escape and a close by the user both end in the flow controller's cancel(), so
 * the window does not decide by itself about leaving.
 */
#include "WizardWindow.h"

#include "OmvoImages.h"
#include "Variant.h"
#include "WzButtonsController.h"
#include "WzTabController.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

WizardWindow::WizardWindow(const Services &services)
{
    setWindowTitle(title());
    setWindowIcon(OmvoImages::named(QStringLiteral("applicationIcon")));
    resize(600, 420);

    mTabView = new QStackedWidget(this);
    // The order of the addWidget() calls is the page order: index 0 welcome, 1 earphone, 2
    // microphone, 3 buttons.
    mTabView->addWidget(firstPage());

    auto *outputPage = new QWidget(mTabView);
    mVolumeController = new WzVolumeController(outputPage, services.soundServer, services.dialogs,
                                               services.alertSound, services.openSoundSettings);
    mSoundTest = new QCheckBox(tr("&I heard the test sound"), outputPage);
    // The cast relies on WzVolumeController having given the page a QVBoxLayout, so the controller
    // must be created first and must keep that kind of layout.
    auto *outputColumn = static_cast<QVBoxLayout *>(outputPage->layout());
    outputColumn->addWidget(mSoundTest);
    outputColumn->addStretch();
    mTabView->addWidget(outputPage);

    auto *inputPage = new QWidget(mTabView);
    mTabView->addWidget(inputPage);

    auto *buttonsPage = new QWidget(mTabView);
    mButtonsController = new WzButtonsController(buttonsPage);
    mTabView->addWidget(buttonsPage);

    mCancel = new QPushButton(tr("Cancel"), this);
    mBack = new QPushButton(tr("<Back"), this);
    mNext = new QPushButton(this);
    mNext->setDefault(true);
    // Buttons in a QDialog are auto-default and would take over Return when focused; switching
    // that off leaves Return to Next.
    mCancel->setAutoDefault(false);
    mBack->setAutoDefault(false);
    // Created after the button row because it takes mNext, although its page is already in the
    // stack.
    mLevelController = new WzLevelController(inputPage, this, mNext, services.soundServer,
                                             services.dialogs, services.hasVolumeControl);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mCancel);
    buttons->addStretch();
    buttons->addWidget(mBack);
    buttons->addWidget(mNext);
    auto *column = new QVBoxLayout(this);
    column->addWidget(mTabView, 1);
    column->addLayout(buttons);

    mTabController = new WzTabController(
        {mBack, mCancel, mNext, mTabView, mVolumeController, mLevelController, mSoundTest},
        services.dialogs, services.terminate, this);
}

// Child widgets are deleted in the base class destructor, so the pages and controllers still exist
// while this body runs.
WizardWindow::~WizardWindow()
{
    // The tests end before their pages go: no stream or listener outlives its controls.
    mLevelController->stop();
    mVolumeController->stop();
}

QString WizardWindow::title()
{
    return tr("%1 Test Wizard").arg(QLatin1String(Variant::kDeviceLabel));
}

QWidget *WizardWindow::firstPage()
{
    auto *page = new QWidget(mTabView);
    auto *column = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(page);
    icon->setPixmap(OmvoImages::named(QStringLiteral("applicationIcon"))
                        .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(icon, 0, Qt::AlignTop);
    // The device name is translated in the context of WzLevelController, so one translation serves
    // both classes.
    auto *welcome = new QLabel(
        tr("<h2>Welcome</h2><p>This wizard checks your %1 in three steps: its earphone, its "
           "microphone and its two buttons.</p><p>Plug the device in, then press Next.</p>")
            .arg(QCoreApplication::translate("WzLevelController", Variant::kWizardDeviceName)),
        page);
    welcome->setWordWrap(true);
    row->addWidget(welcome, 1);
    column->addLayout(row);
    column->addStretch();
    return page;
}

// Escape is Cancel.
void WizardWindow::reject()
{
    mTabController->cancel();
}

// The user closing the window is leaving the wizard before its end, as Cancel is. The program's
// own quit (after Finish, Cancel or a termination signal) closes it too, without asking.
void WizardWindow::closeEvent(QCloseEvent *event)
{
    // An event is spontaneous when it comes from the window system, as with the title bar's close
    // button; a close() made by the program is not, and is accepted below.
    if (event->spontaneous()) {
        event->ignore();
        mTabController->cancel();
        return;
    }
    event->accept();
}
