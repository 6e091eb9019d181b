#include "TakeControl.h"

#include "AudioEncoding.h"
#include "AudioSystem.h"
#include "Dialogs.h"
#include "Log.h"
#include "OmvoAudioController.h"
#include "OmvoNotification.h"
#include "OmvoPrefs.h"
#include "Variant.h"

namespace {

const QString &modeKey(TakeControl::Side side)
{
    return side == TakeControl::Side::A ? OmvoPrefs::kButtonAMode : OmvoPrefs::kButtonBMode;
}

const QString &clickModeKey(TakeControl::Side side)
{
    return side == TakeControl::Side::A ? OmvoPrefs::kClickButtonAMode
                                        : OmvoPrefs::kClickButtonBMode;
}

} // namespace

TakeControl::TakeControl(OmvoAudioController &audioController, Dialogs &dialogs, QObject *parent)
    : QObject(parent), mAudioController(audioController), mDialogs(dialogs)
{
    // Only the low byte of the stored press style counts.
    mA.clickMode = (OmvoPrefs::getIntForKey(clickModeKey(Side::A)) & 0xff) != 0;
    mB.clickMode = (OmvoPrefs::getIntForKey(clickModeKey(Side::B)) & 0xff) != 0;
    observeDevice();
    // A record-and-upload take whose upload cannot go on is stopped as the user would.
    mAudioController.setEmulateStopPressed([this] { emulateStopPressed(); });
    connect(&mAudioController, &OmvoAudioController::takeEnded, this, &TakeControl::takeEnded);
}

TakeControl::~TakeControl()
{
    // The controller would otherwise keep a function that calls into this destroyed object.
    mAudioController.setEmulateStopPressed([] {});
}

void TakeControl::observeDevice()
{
    // Direct connections: the take has acted on an event when the service's post returns.
    connect(&mDevice, &DeviceEvents::added, this, &TakeControl::doDeviceAdded);
    connect(&mDevice, &DeviceEvents::removed, this, &TakeControl::doDeviceRemoved);
    connect(&mDevice, &DeviceEvents::pressed, this, &TakeControl::doButtonPressed);
    connect(&mDevice, &DeviceEvents::released, this, &TakeControl::doButtonReleased);
}

int TakeControl::mode(Side side)
{
    // Read from the preferences at every use, unlike the press style, which is kept in the side's
    // clickMode.
    return OmvoPrefs::getIntForKey(modeKey(side));
}

void TakeControl::setMode(Side side, int mode)
{
    OmvoPrefs::setInt(mode, modeKey(side));
    // Resets the look of the button only: mState and a waiting start are left alone, so this does
    // not stop a take.
    setPushed(side, false);
    setLit(side, false);
}

void TakeControl::setClickMode(Side side, bool click)
{
    // The button handlers go by this copy; the stored value is read at the next construction.
    at(side).clickMode = click;
    OmvoPrefs::setInt(click ? 1 : 0, clickModeKey(side));
}

QString TakeControl::deviceNotFoundMessage()
{
    return tr("%1 was not found.\nPlug in the device for recording.")
        .arg(QLatin1String(Variant::kDeviceLabel));
}

QString TakeControl::deviceUnpluggedMessage()
{
    return tr("%1 has been unplugged.\nCurrent recording was cancelled.")
        .arg(QLatin1String(Variant::kDeviceLabel));
}

QString TakeControl::noMicrophoneMessage()
{
    return tr("No microphone is connected, so nothing was recorded.\nPlug in %1 or another "
              "microphone.")
        .arg(QLatin1String(Variant::kDeviceLabel));
}

void TakeControl::showError(const QString &message)
{
    mDialogs.alert(tr("Error"), message, tr("OK"));
}

TakeControl::Side TakeControl::sideOfUsage(int usage)
{
    // The device reports B as its own usage; every usage but A's counts as B.
    return usage == kOmvoUsageButtonA ? Side::A : Side::B;
}

void TakeControl::doDeviceAdded(const OmvoNotification &notification)
{
    Log::info(QStringLiteral("Device \"%1\" plugged to system").arg(notification.deviceName()));
}

void TakeControl::doDeviceRemoved(const OmvoNotification &notification)
{
    Log::info(QStringLiteral("Device \"%1\" unplugged from system").arg(notification.deviceName()));
    // Any catalogue device going away ends the take: which one recorded is not known.
    if (mState == RecordingA) {
        Log::info(QStringLiteral("Because of device unplug, aborting recording A"));
        recordingStop(Side::A, OmvoAudioController::kModeAbort);
    } else if (mState == RecordingB) {
        Log::info(QStringLiteral("Because of device unplug, aborting recording B"));
        recordingStop(Side::B, OmvoAudioController::kModeAbort);
    } else {
        // A start that waited for the login goes with the device.
        if (mStartAfterLogin) {
            // No message follows in this case, as no take was running that could have been
            // cancelled.
            setPushed(mStartAfterLogin->side, false);
            endWaitForLogin();
        }
        return;
    }
    // Shown after the abort, so the take is over before the user has to answer.
    showError(deviceUnpluggedMessage());
}

void TakeControl::doButtonPressed(const OmvoNotification &notification)
{
    const int usage = notification.usage();
    Log::info(QStringLiteral("Device \"%1\" button %2 pressed")
                  .arg(notification.deviceName())
                  .arg(usage));
    // Pressing starts a take in push style only; click style acts on the release.
    const Side side = sideOfUsage(usage);
    const int m = mode(side);
    // A side whose mode is not usable ignores its button.
    if (isUsableMode(m) && !at(side).clickMode)
        recordingStart(side, m);
}

void TakeControl::doButtonReleased(const OmvoNotification &notification)
{
    const int usage = notification.usage();
    Log::info(QStringLiteral("Device \"%1\" button %2 released")
                  .arg(notification.deviceName())
                  .arg(usage));
    const Side side = sideOfUsage(usage);
    // The side's take ends as it began, whatever its settings are now.
    if (mState == recordingState(side)) {
        recordingStop(side, mode(side));
        return;
    }
    const int m = mode(side);
    if (!isUsableMode(m))
        return;
    if (at(side).clickMode && !at(side).pushed)
        recordingStart(side, m);
    else
        recordingStop(side, m);
}

void TakeControl::onScreenAction(Side side, bool pushed)
{
    // Takes over what the button shows. Without it, setting false after a refused press would be
    // no change, no sideChanged would follow, and the button would stay down.
    setPushed(side, pushed);
    // Only the on-screen buttons ask for the device: the device's own buttons record from
    // whatever the default input is.
    if (!mAudioController.isDefaultInputOmvo()) {
        setPushed(side, false);
        showError(deviceNotFoundMessage());
        return;
    }
    if (pushed)
        recordingStart(side, mode(side));
    else
        recordingStop(side, mode(side));
}

void TakeControl::recordingStart(Side side, int mode)
{
    if (!at(side).enabled || mState != Idle || mStartAfterLogin)
        return;
    if (mode == OmvoAudioController::kModeUpload && mAudioController.isLoginPending() &&
        AudioEncoding::current().allowsRecAndUpload()) {
        // The start-up login takes moments; the press is not refused for it.
        Log::info(QStringLiteral("The take waits for the login under way"));
        mStartAfterLogin = PendingStart{side, mode};
        setPushed(side, true);
        emit waitingForLoginChanged(true);
        return;
    }
    if (mode == OmvoAudioController::kModeUpload && !canRecAndUploadMode()) {
        setPushed(side, false);
        return;
    }
    const int err =
        mAudioController.startRecording({side == Side::A ? 'A' : 'B', at(side).clickMode, mode});
    if (err != 0) {
        showError(err == AudioSystem::kNoMicrophone
                      ? noMicrophoneMessage()
                      : tr("Failed to start recording, error %1").arg(err));
        setPushed(side, false);
        return;
    }
    onRecordingStarted(side);
    mState = recordingState(side);
    setPushed(side, true);
    setLit(side, true);
}

void TakeControl::recordingStop(Side side, int mode)
{
    if (mStartAfterLogin && mStartAfterLogin->side == side) {
        // Released before the login ended: no take was started.
        Log::info(QStringLiteral("The take that waited for the login was let go"));
        endWaitForLogin();
        setPushed(side, false);
        return;
    }
    if (!at(side).enabled || mState != recordingState(side) || mFinishing)
        return;
    // The take counts as running until the audio controller says it is delivered.
    mFinishing = true;
    mAudioController.stopRecording(mode);
}

void TakeControl::takeEnded(int err)
{
    if (!mFinishing)
        return;
    mFinishing = false;
    const Side side = mState == RecordingA ? Side::A : Side::B;
    setPushed(side, false);
    setLit(side, false);
    mState = Idle;
    onRecordingStopped(side);
    if (err != 0) {
        // The sound server never started the take's capture: as a start that failed.
        showError(tr("Failed to start recording, error %1").arg(err));
        return;
    }
    // What shows the result (an alert, the preview, the pasted link) comes after the end.
    mAudioController.deliverStoppedTake();
}

void TakeControl::loginFinished()
{
    if (!mStartAfterLogin)
        return;
    // Copied, because endWaitForLogin() empties the optional.
    const PendingStart start = *mStartAfterLogin;
    // Has to come before recordingStart(), which refuses while a start is waiting.
    endWaitForLogin();
    setPushed(start.side, false);
    // Runs all the checks again: if the login gave no account, canRecAndUploadMode() says so and
    // the button stays up. A successful start sets pushed once more.
    recordingStart(start.side, start.mode);
}

void TakeControl::endWaitForLogin()
{
    mStartAfterLogin.reset();
    emit waitingForLoginChanged(false);
}

bool TakeControl::canRecAndUploadMode()
{
    QString message;
    // The encoding is tested first, since logging in would not help with the wrong one.
    if (!AudioEncoding::current().allowsRecAndUpload())
        message =
            tr("Rec and upload function is available for the normal quality Mp3 recordings only.");
    else if (!mAudioController.uploadAccount())
        message = tr("You are not logged in to the upload server.");
    else
        return true;
    showError(message);
    return false;
}

void TakeControl::onRecordingStarted(Side side)
{
    mControlsLocked = true;
    // While disabled, the other side's presses and releases are ignored by recordingStart() and
    // recordingStop().
    setEnabled(other(side), false);
    emit recordingStarted(side);
}

void TakeControl::onRecordingStopped(Side side)
{
    mControlsLocked = false;
    setEnabled(other(side), true);
    emit recordingStopped(side);
}

void TakeControl::emulateStopPressed()
{
    if (mFinishing)
        return;
    for (const Side side : {Side::A, Side::B}) {
        if (mState == recordingState(side)) {
            setPushed(side, false);
            onScreenAction(side, false);
        }
    }
}

void TakeControl::setPushed(Side side, bool pushed)
{
    // No signal without a change, so callers may set a flag again freely.
    if (at(side).pushed == pushed)
        return;
    at(side).pushed = pushed;
    emit sideChanged(side);
}

void TakeControl::setLit(Side side, bool lit)
{
    if (at(side).lit == lit)
        return;
    at(side).lit = lit;
    emit sideChanged(side);
}

void TakeControl::setEnabled(Side side, bool enabled)
{
    if (at(side).enabled == enabled)
        return;
    at(side).enabled = enabled;
    emit sideChanged(side);
}
