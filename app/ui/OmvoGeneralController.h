#pragma once

#include "OmvoAbstractController.h"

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

// The take controller and the General page. It alone knows whether a take runs and for which
// button; it turns the device buttons and the on-screen record buttons into starts and stops,
// lets one take run at a time, and hands each take to the audio controller with the mode of the
// button that started it. It locks the page's mode, encoding and folder controls during a take.
class OmvoGeneralController : public OmvoAbstractController
{
    Q_OBJECT

public:
    enum RecordingState
    {
        Idle = 0,
        RecordingA = 1,
        RecordingB = 2
    };
    // Builds the page's controls into `page`, which owns the controller, loads them from the
    // settings and starts observing the device notifications.
    OmvoGeneralController(QWidget *page, OmvoAudioController &audioController,
                          OmvoTabController &tabController, Dialogs &dialogs,
                          std::function<void()> refreshRecordingsList);

    int recordingState() const { return mRecordingState; }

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
    // What differs between the A and the B side of a take.
    struct Side
    {
        RecordingState state;
        QString modeKey;
        bool clickMode;
        OmvoRecButton *button;
        OmvoImageView *picture;
        void (OmvoGeneralController::*started)();
        void (OmvoGeneralController::*stopped)();
    };
    Side sideA();
    Side sideB();
    Side sideOf(int usage);
    void recordingStart(const Side &side, int mode);
    void recordingStop(const Side &side, int mode);
    void buttonRecordPressed(OmvoRecButton *sender);
    void onRecordingStarted(OmvoRecButton *otherButton);
    void onRecordingStopped(OmvoRecButton *otherButton);
    void showError(const QString &message);

    void buildPage(QWidget *page);
    void awakeFromNib();
    void observeDevice();

    OmvoAudioController &mAudioController;
    OmvoTabController &mTabController;
    Dialogs &mDialogs;
    std::function<void()> mRefreshRecordingsList;
    int mRecordingState = Idle;
    bool buttonAClickMode = false;
    bool buttonBClickMode = false;
};
