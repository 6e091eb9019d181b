/*
 * Turns button clicks into page changes and hands over from one test to the next. next() and
 * back() move the stack first, then switch on the page now shown: a test that was running is
 * stopped, the entered page's test is started, and Next is enabled by that page's own condition. A
 * click on the last page and a cancel both end in the terminate callback.
 */
#include "WzTabController.h"

#include "Dialogs.h"
#include "WzLevelController.h"
#include "WzVolumeController.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>

WzTabController::WzTabController(const Outlets &outlets, Dialogs &dialogs,
                                 std::function<void()> terminate, QObject *parent)
    : QObject(parent), buttonBack(outlets.buttonBack), buttonCancel(outlets.buttonCancel),
      buttonNext(outlets.buttonNext), tabView(outlets.tabView),
      volumeController(outlets.volumeController), levelController(outlets.levelController),
      soundTest(outlets.soundTest), mDialogs(dialogs), mTerminate(std::move(terminate))
{
    connect(buttonBack, &QPushButton::clicked, this, &WzTabController::back);
    connect(buttonNext, &QPushButton::clicked, this, &WzTabController::next);
    connect(buttonCancel, &QPushButton::clicked, this, &WzTabController::cancel);
    connect(soundTest, &QCheckBox::toggled, this, &WzTabController::onSoundTest);
    initializeWidgets();
}

QString WzTabController::nextTitle()
{
    return tr("Next>");
}

QString WzTabController::finishTitle()
{
    return tr("Finish");
}

QString WzTabController::cancelMessage()
{
    return tr("OMVO-USB Test Wizard tests were not completed. OMVO microphone installation was "
              "not properly finished.");
}

void WzTabController::initializeWidgets()
{
    soundTest->setChecked(false);
    buttonBack->setEnabled(false);
    buttonNext->setText(nextTitle());
    tabView->setCurrentIndex(FirstPage);
}

void WzTabController::enableNextForSoundTest()
{
    buttonNext->setEnabled(soundTest->isChecked());
}

void WzTabController::onSoundTest()
{
    enableNextForSoundTest();
}

void WzTabController::next()
{
    // True only on the last page (3 > 2), so the increment below cannot run past it.
    if (tabView->currentIndex() > InputPage) {
        mTerminate();
        return;
    }
    tabView->setCurrentIndex(tabView->currentIndex() + 1);
    switch (tabView->currentIndex()) {
    case OutputPage:
        soundTest->setChecked(false);
        volumeController->start();
        // setChecked(false) emits no toggled signal when the box is already clear, so Next is
        // disabled here explicitly.
        enableNextForSoundTest();
        break;
    case InputPage:
        // Stopped first, because this stop() clears the audio system's listener and would also
        // remove one set by a test started before it.
        volumeController->stop();
        levelController->start();
        buttonNext->setEnabled(levelController->deviceIsFound());
        break;
    case ButtonsPage:
        buttonNext->setText(finishTitle());
        levelController->stop();
        break;
    }
    buttonBack->setEnabled(true);
}

void WzTabController::back()
{
    if (tabView->currentIndex() > FirstPage)
        tabView->setCurrentIndex(tabView->currentIndex() - 1);
    // ButtonsPage has no case because a step back cannot end there.
    switch (tabView->currentIndex()) {
    case FirstPage:
        volumeController->stop();
        buttonBack->setEnabled(false);
        // The output page may have left Next disabled for want of a tick; the first page has no
        // such condition.
        buttonNext->setEnabled(true);
        break;
    case OutputPage:
        levelController->stop();
        soundTest->setChecked(false);
        volumeController->start();
        enableNextForSoundTest();
        break;
    case InputPage:
        // next() stopped this test on the way to the last page, so it has to start again before
        // deviceIsFound() is read.
        levelController->start();
        buttonNext->setEnabled(levelController->deviceIsFound());
        break;
    }
    buttonNext->setText(nextTitle());
}

void WzTabController::cancel()
{
    mDialogs.alert(QString(), cancelMessage(), tr("OK"));
    mTerminate();
}
