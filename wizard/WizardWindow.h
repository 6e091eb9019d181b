#pragma once

#include "WzLevelController.h"
#include "WzVolumeController.h"

#include <QDialog>

#include <functional>

class AlertSound;
class Dialogs;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class SoundServer;
class WzButtonsController;
class WzTabController;

// The wizard's one window: its four pages and the row of Cancel, Back and Next, with the
// controllers of the flow and of the three tests. Return presses Next; Escape and closing the
// window are Cancel.
class WizardWindow : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs &dialogs;
        SoundServer &soundServer;
        AlertSound &alertSound;
        // Variant Omvo's catalogue query; empty in variant Zant.
        WzLevelController::VolumeControlQuery hasVolumeControl;
        WzVolumeController::SoundSettingsOpener openSoundSettings;
        // Ends the program.
        std::function<void()> terminate;
    };

    explicit WizardWindow(const Services &services);
    ~WizardWindow() override;

    static QString title();

    WzTabController &tabController() { return *mTabController; }
    WzVolumeController &volumeController() { return *mVolumeController; }
    WzLevelController &levelController() { return *mLevelController; }
    WzButtonsController &buttonsController() { return *mButtonsController; }
    QStackedWidget *tabView() const { return mTabView; }
    QCheckBox *soundTest() const { return mSoundTest; }
    QPushButton *buttonBack() const { return mBack; }
    QPushButton *buttonNext() const { return mNext; }
    QPushButton *buttonCancel() const { return mCancel; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *firstPage();

    QStackedWidget *mTabView = nullptr;
    QCheckBox *mSoundTest = nullptr;
    QPushButton *mBack = nullptr;
    QPushButton *mNext = nullptr;
    QPushButton *mCancel = nullptr;
    WzVolumeController *mVolumeController = nullptr;
    WzLevelController *mLevelController = nullptr;
    WzButtonsController *mButtonsController = nullptr;
    WzTabController *mTabController = nullptr;
};
