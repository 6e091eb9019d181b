#pragma once

#include <functional>
#include <memory>

class QString;

class QWidget;

class Dialogs;
class DesktopNotifications;
class RemoteDesktopKeyboard;
class TrayHostWatch;
class UserMessages;
class KwibbelController;
class OmvoAboutController;
class OmvoAdvancedController;
class OmvoAudioController;
class OmvoGeneralController;
class OmvoLoginController;
class OmvoRecordingsController;
class OmvoTabController;
class PreviewWindow;
class QPluginLoader;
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
    UserMessages &messages() { return *mMessages; }

private:
    void buildRecording(QWidget *generalPage, Dialogs &dialogs);
    void watchDesktop();
    void startWhenShown();
    void showPreview(Dialogs &dialogs, const QString &link, const QString &address,
                     std::function<void(bool loaded)> closed);
    bool typeIntoFront(const QString &text, bool thenReturn, std::function<void(bool)> typed);

    // Shared by the Recordings page and the take's post-processing.
    std::unique_ptr<RecordingDelivery> mDelivery;
    // The account and the server operations: the login state outlives the pages.
    std::unique_ptr<WaitPanel> mWaitPanel;
    std::unique_ptr<OmvoLoginController> mLoginController;
    std::unique_ptr<RecordingSharing> mSharing;
    // The web preview, loaded with its plugin when it first opens.
    std::unique_ptr<QPluginLoader> mPreviewLoader;
    std::unique_ptr<PreviewWindow> mPreview;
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
    // The desktop around the tray program: its notification server, tray host and remote
    // keyboard, and the messages that go through them.
    std::unique_ptr<DesktopNotifications> mNotifications;
    std::unique_ptr<TrayHostWatch> mTrayHost;
    std::unique_ptr<RemoteDesktopKeyboard> mRemoteKeyboard;
    std::unique_ptr<UserMessages> mMessages;
};
