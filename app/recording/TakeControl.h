#pragma once

#include "DeviceEvents.h"

#include <QObject>
#include <QString>

#include <optional>

class Dialogs;
class OmvoAudioController;

// The take state machine: whether a take runs, and for which side. A side is a device button
// (A or B) with its on-screen record button and its picture. It turns the device's button
// notifications and the on-screen presses into starts and stops, lets one take run at a time,
// hands each take to the audio controller with the mode of the side that started it, and says
// why a start is refused. The page only shows what it says through its signals. Main thread
// only; no widgets.
class TakeControl : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Idle = 0,
        RecordingA = 1,
        RecordingB = 2
    };
    enum class Side
    {
        A,
        B
    };
    Q_ENUM(Side)

    // Loads the press styles from the settings and starts observing the device notifications.
    TakeControl(OmvoAudioController &audioController, Dialogs &dialogs, QObject *parent = nullptr);
    ~TakeControl() override;

    State state() const { return mState; }

    // The side's mode setting, read at every use. Modes outside 0..3, the -1 of an empty
    // selection included, make the side take no presses.
    static int mode(Side side);
    static bool isUsableMode(int mode) { return static_cast<unsigned>(mode) <= 3; }
    bool clickMode(Side side) const { return at(side).clickMode; }
    // The on-screen button is pressed: lit while the side's take runs.
    bool isPushed(Side side) const { return at(side).pushed; }
    // The device button's picture is lit while the side's take runs.
    bool isLit(Side side) const { return at(side).lit; }
    // The on-screen button takes presses; not while the other side's take runs.
    bool isEnabled(Side side) const { return at(side).enabled; }
    // While a take runs the page's mode, encoding and folder controls are locked and the
    // tray icon blinks.
    bool controlsLocked() const { return mControlsLocked; }

    // The page's settings of a side. A new mode releases the on-screen button and unlights
    // the picture.
    void setMode(Side side, int mode);
    void setClickMode(Side side, bool click);

    // Device notifications.
    void doDeviceAdded(const OmvoNotification &notification);
    void doDeviceRemoved(const OmvoNotification &notification);
    void doButtonPressed(const OmvoNotification &notification);
    void doButtonReleased(const OmvoNotification &notification);

    // The on-screen button of `side` sent its action; `pushed` is its look after the mouse
    // event: pushed starts, released stops. Unlike the device's own buttons it records only
    // while the device is the default input.
    void onScreenAction(Side side, bool pushed);

    // Starts a take of the side in `mode` (0..3) when idle. A record-and-upload start while
    // the start-up login runs waits for it (loginFinished).
    void recordingStart(Side side, int mode);
    // Stops the side's take: mode 4 discards it, any other delivers it in the mode it started
    // in. It returns at once; the take counts as running until it is delivered (recordingStopped).
    // A stop while the take is being finished is ignored.
    void recordingStop(Side side, int mode);
    // Whether the running take has been stopped and is being finished.
    bool isFinishing() const { return mFinishing; }
    // The login has ended: a start that waited for it goes on, or is refused.
    void loginFinished();
    bool isWaitingForLogin() const { return mStartAfterLogin.has_value(); }
    // Whether a record-and-upload take may start now; says why not.
    bool canRecAndUploadMode();
    // Stops the running take as its on-screen button would (the upload worker failed).
    void emulateStopPressed();

    // The alert texts of this variant.
    static QString deviceNotFoundMessage();
    static QString deviceUnpluggedMessage();
    static QString noMicrophoneMessage();

signals:
    // The side's pushed look, picture or enabled state changed.
    void sideChanged(TakeControl::Side side);
    // The take of `side` started or ended: controlsLocked() changed.
    void recordingStarted(TakeControl::Side side);
    void recordingStopped(TakeControl::Side side);
    // A record-and-upload start began or ended waiting for the login.
    void waitingForLoginChanged(bool waiting);

private:
    struct SideState
    {
        bool clickMode = false;
        bool pushed = false;
        bool lit = false;
        bool enabled = true;
    };
    SideState &at(Side side) { return side == Side::A ? mA : mB; }
    const SideState &at(Side side) const { return side == Side::A ? mA : mB; }
    static Side other(Side side) { return side == Side::A ? Side::B : Side::A; }
    static State recordingState(Side side) { return side == Side::A ? RecordingA : RecordingB; }
    static Side sideOfUsage(int usage);

    void setPushed(Side side, bool pushed);
    void setLit(Side side, bool lit);
    void setEnabled(Side side, bool enabled);
    void onRecordingStarted(Side side);
    void onRecordingStopped(Side side);
    void endWaitForLogin();
    void takeEnded(int captureError);
    void showError(const QString &message);
    void observeDevice();

    OmvoAudioController &mAudioController;
    Dialogs &mDialogs;
    DeviceEvents mDevice;
    State mState = Idle;
    SideState mA;
    SideState mB;
    bool mControlsLocked = false;
    // From the stop of a take until the audio controller says it has ended.
    bool mFinishing = false;
    struct PendingStart
    {
        Side side;
        int mode;
    };
    std::optional<PendingStart> mStartAfterLogin;
};
