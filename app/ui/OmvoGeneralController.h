#pragma once

#include "OmvoAbstractController.h"
#include "TakeControl.h"

#include <functional>

class Dialogs;
class OmvoAudioController;
class OmvoButton;
class OmvoImageView;
class OmvoNotification;
class OmvoRecButton;
class OmvoTabController;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The take controller and the General page. It builds and holds the page's controls, hands the
// device buttons and the on-screen record buttons to the take state machine (TakeControl),
// which alone knows whether a take runs and for which button, and shows what that says: the lit
// side, the other side disabled and the page's mode, encoding and folder controls locked during
// a take.
class OmvoGeneralController : public OmvoAbstractController
{
    Q_OBJECT

public:
    using RecordingState = TakeControl::State;
    static constexpr RecordingState Idle = TakeControl::Idle;
    static constexpr RecordingState RecordingA = TakeControl::RecordingA;
    static constexpr RecordingState RecordingB = TakeControl::RecordingB;

    // Builds the page's controls into `page`, which owns the controller, loads them from the
    // settings and starts observing the device notifications.
    OmvoGeneralController(QWidget *page, OmvoAudioController &audioController,
                          OmvoTabController &tabController, Dialogs &dialogs,
                          std::function<void()> refreshRecordingsList);

    int recordingState() const { return mTakeControl->state(); }
    TakeControl &takeControl() { return *mTakeControl; }

    // Device notifications.
    void doDeviceAdded(const OmvoNotification &notification);
    void doDeviceRemoved(const OmvoNotification &notification);
    void doButtonPressed(const OmvoNotification &notification);
    void doButtonReleased(const OmvoNotification &notification);

    // Actions of the on-screen record buttons.
    void buttonRecordAPressed(OmvoRecButton *sender);
    void buttonRecordBPressed(OmvoRecButton *sender);

    void recordingAStart(int mode);
    void recordingBStart(int mode);
    void recordingAStop(int mode);
    void recordingBStop(int mode);
    bool canRecAndUploadMode();

    void onRecordingAStarted();
    void onRecordingAStopped();
    void onRecordingBStarted();
    void onRecordingBStopped();
    void batchEnable(bool flag);
    // Stops the running take as its on-screen button would (the upload worker failed).
    void emulateStopPressed();

    // Actions of the page's controls.
    void audioFormatChanged();
    void browseDestinationFolder();
    void useDestinationFolder(const QString &chosen);
    void buttonAModeChanged();
    void buttonBModeChanged();
    void clickModeAChanged();
    void clickModeBChanged();
    void launchAtUserLoginChanged();

    // The alert texts of this variant.
    static QString deviceNotFoundMessage();
    static QString deviceUnpluggedMessage();

    // Outlets.
    QCheckBox *checkboxLaunchAtUserLogin = nullptr;
    QButtonGroup *radioAudioEncoding = nullptr;
    QComboBox *comboBoxAMode = nullptr;
    QComboBox *comboBoxBMode = nullptr;
    QLineEdit *textRecordedFilesLocation = nullptr;
    QLabel *textSaveRecorded = nullptr;
    OmvoButton *buttonBrowseDestinationFolder = nullptr;
    OmvoImageView *pictBtnA = nullptr;
    OmvoImageView *pictBtnB = nullptr;
    OmvoRecButton *buttonRecordA = nullptr;
    OmvoRecButton *buttonRecordB = nullptr;
    QButtonGroup *clickModeCheckboxA = nullptr;
    QButtonGroup *clickModeCheckboxB = nullptr;

private:
    using Side = TakeControl::Side;
    OmvoRecButton *buttonOf(Side side) const;
    OmvoImageView *pictureOf(Side side) const;
    // Shows the side as the take state machine has it.
    void showSide(Side side);
    void onRecordingStarted();
    void onRecordingStopped();
    void showError(const QString &message);

    void buildPage(QWidget *page);
    void initializeWidgets();

    OmvoTabController &mTabController;
    Dialogs &mDialogs;
    std::function<void()> mRefreshRecordingsList;
    TakeControl *mTakeControl = nullptr;
};
