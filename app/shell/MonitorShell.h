#pragma once

#include <memory>

class QWidget;

class Dialogs;
class KwibbelController;
class OmvoAboutController;
class OmvoAdvancedController;
class OmvoAudioController;
class OmvoGeneralController;
class OmvoLoginController;
class OmvoRecordingsController;
class OmvoTabController;
class OmvoWebController;
class OmvoWebUpdateController;
class RecordingDelivery;
class RecordingSharing;
class WaitPanel;

// The main window's resources: builds every page and controller of the main application once,
// wires them to each other and shows the tray item. Lives until the event loop ends.
class MonitorShell
{
public:
    explicit MonitorShell(Dialogs &dialogs);
    ~MonitorShell();

    OmvoTabController &tabController() { return *mTabController; }
    OmvoAdvancedController &advancedController() { return *mAdvancedController; }
    OmvoAboutController &aboutController() { return *mAboutController; }
    OmvoRecordingsController &recordingsController() { return *mRecordingsController; }
    RecordingDelivery &delivery() { return *mDelivery; }
    RecordingSharing &sharing() { return *mSharing; }
    OmvoLoginController &loginController() { return *mLoginController; }
    KwibbelController &kwibbelController() { return *mKwibbelController; }
    OmvoAudioController &audioController() { return *mAudioController; }
    OmvoGeneralController &generalController() { return *mGeneralController; }

private:
    void buildRecording(QWidget *generalPage, Dialogs &dialogs);

    // Shared by the Recordings page and the take's post-processing.
    std::unique_ptr<RecordingDelivery> mDelivery;
    // The account and the server operations: the login state outlives the pages.
    std::unique_ptr<WaitPanel> mWaitPanel;
    std::unique_ptr<OmvoLoginController> mLoginController;
    std::unique_ptr<RecordingSharing> mSharing;
    std::unique_ptr<OmvoWebController> mWebController;
    // Take control: the post-processing, which outlives the pages, and the take controller
    // owned by the General page.
    std::unique_ptr<OmvoAudioController> mAudioController;
    OmvoGeneralController *mGeneralController = nullptr;
    std::unique_ptr<OmvoTabController> mTabController;
    // Owned by their pages, which the main window owns.
    OmvoAdvancedController *mAdvancedController = nullptr;
    OmvoAboutController *mAboutController = nullptr;
    OmvoRecordingsController *mRecordingsController = nullptr;
    KwibbelController *mKwibbelController = nullptr;
    std::unique_ptr<OmvoWebUpdateController> mUpdateController;
};
