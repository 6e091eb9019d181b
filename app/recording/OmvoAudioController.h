#pragma once

#include "OmvoRecording.h"
#include "RecAndUploadWorker.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class LiveMp3Encoder;
class WaitPanel;

// Carries a take from the start of its capture to its delivery: the temporary capture file in
// the recordings folder, the minimum-time rule, the post-processing of the button's mode
// (0 Save, 1 Attach, 2 Save as, 3 Record and upload, 4 discard after an unplug), the encoder of
// the chosen encoding and the new recording in the recordings list. Main thread only; no widgets.
class OmvoAudioController
{
public:
    // The button modes, and the discard of a take whose device was unplugged.
    static constexpr int kModeSave = 0;
    static constexpr int kModeAttach = 1;
    static constexpr int kModeSaveAs = 2;
    static constexpr int kModeUpload = 3;
    static constexpr int kModeAbort = 4;

    // What the take needs of its neighbours, set once when the main window is built.
    struct Neighbours
    {
        // The Advanced page: locked exactly while capture runs.
        std::function<void()> recordingStarted;
        std::function<void()> recordingStopped;
        // RecordingDelivery's new path in the recordings folder for the name format and e-mail
        // attachment; the recordings window's list refresh.
        std::function<QString(int format)> createOutputPath;
        std::function<void()> refreshRecordingsList;
        std::function<int(const QString &path)> attachFile;
        // Record and upload: the account of the login (none while logged out), the recording's
        // page in the preview window, a tray message, and where the stop waits for the last
        // part (in place when none).
        std::function<std::optional<RecAndUploadWorker::Account>()> uploadAccount;
        // Whether the start-up login is still under way.
        std::function<bool()> loginPending;
        std::function<void(OmvoRecording &recording)> showBrowser;
        std::function<void(const QString &message)> notifyUser;
        // A problem told through the desktop's notification server; false when there is none.
        std::function<bool(const QString &title, const QString &message)> notifyProblem;
        // Where the desktop lets no program paste (Wayland): the link typed into the
        // application in front by the desktop's remote keyboard, when the user allowed it;
        // false when that is not on offer, else `typed` tells later whether it happened.
        std::function<bool(const QString &text, bool thenReturn,
                           std::function<void(bool typed)> typed)>
            typeIntoFront;
        // A link that is on no clipboard: the user is offered it to copy with one click.
        std::function<void(const QString &text)> offerLink;
        WaitPanel *waitPanel = nullptr;
    };

    // The time a take's length is measured with; the steady clock unless a test sets its own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    OmvoAudioController(Neighbours neighbours, Dialogs &dialogs);
    ~OmvoAudioController();

    void setClock(Clock clock) { mClock = std::move(clock); }
    // The take controller's stop, run when the upload of a record-and-upload take cannot go on.
    void setEmulateStopPressed(std::function<void()> stop)
    {
        mEmulateStopPressed = std::move(stop);
    }
    // The account a record-and-upload take would go to; none while logged out.
    std::optional<RecAndUploadWorker::Account> uploadAccount() const;
    bool isLoginPending() const { return mNeighbours.loginPending && mNeighbours.loginPending(); }

    // 0 when capture started, else the capture's error code (the Advanced page is unlocked).
    int startRecording(int mode);
    // Stops capture and post-processes the take in `mode`, or discards it for mode 4 and for
    // a take shorter than the minimum; returns when the take is delivered, except for what a
    // record-and-upload take leaves to deliverStoppedTake(). 0, or the capture's error code
    // when the sound server never gave the take a sample: nothing is delivered then.
    int stopRecording(int mode);
    // Delivers what the stop of a record-and-upload take left: the alert or the link, and the
    // recording in the list. The take controller calls it once the take has ended, so that
    // nothing the delivery shows runs while the take still counts as running.
    void deliverStoppedTake();

    int postprocessRec(const QString &tempPath);
    int postprocessRecAndAttach(const QString &tempPath);
    int postprocessRecAndSave(const QString &tempPath);
    int postprocessRecAndUpload(const QString &tempPath);
    // The end of a record-and-upload take, on the main thread: the "Upload Error" alert, or the
    // link delivered; the take's MP3 file enters the recordings list either way. A reply that
    // is not a web address counts as a failed upload.
    void listenPartialUploadResult(const RecAndUploadWorker::Result &result);
    // Encodes into fullPath by "AudioEncoding" and enters the recording into the recordings list.
    int postprocessEncode(const QString &tempPath, const QString &fullPath);

    // Ctrl+V to the application in front, where the desktop allows synthetic keys, and with
    // thenReturn a Return after the pasted text; it happens shortly after the call. False when
    // no key can be sent there.
    static bool pasteWithCtrlV(bool thenReturn);
    // The tray message of a link that is on the clipboard but could not be pasted.
    static QString pasteYourselfText();
    static bool isDefaultInputOmvo();
    static double getPremultiply();

    static QString temporaryPath();
    // Marks a capture under way: left behind only when the program was killed during a take.
    static QString takeRunningMarkerPath();
    // At start: a take that the program's end cut off (a kill, a power cut) is in the capture
    // file up to its last whole buffer. It becomes a recording as the settings say, and the user
    // is told once. False when there was none or it could not be saved (the file then stays).
    bool recoverInterruptedTake();

private:
    // Asks before a Save-as take replaces an existing file.
    bool confirmReplace(const QString &path);
    // Ends the upload worker of a record-and-upload take: 1 finish (waiting for the last part
    // behind the wait panel), 2 abort (at once: the worker ends in the background). Returns at
    // once when no worker runs.
    void stopUploadThread(int condition);
    void startUploadWorker();
    // The worker's news that the upload cannot go on, on the main thread.
    void uploadFailed(quint64 take);
    // The encoder of "AudioEncoding", or the take's MP3 encoded while it was captured; off the
    // main thread.
    int encodeTake(const QString &tempPath, const QString &fullPath);
    // Runs work on a worker thread behind the wait panel (in place without one).
    void runInBackground(const QString &text, const std::function<void()> &work);

    Neighbours mNeighbours;
    Dialogs &mDialogs;
    Clock mClock = &std::chrono::steady_clock::now;
    std::optional<std::chrono::steady_clock::time_point> recordingStartedAt;
    // Encodes an MP3 take while it is captured, so the stop has little left to do.
    std::unique_ptr<LiveMp3Encoder> mLiveEncoder;
    // The record-and-upload take's worker and the account it sends to. The stop moves the
    // worker out, so that nothing during its wait can reach it.
    std::unique_ptr<RecAndUploadWorker> mUploadWorker;
    std::optional<RecAndUploadWorker::Result> mUploadResult;
    RecAndUploadWorker::Account mUploadAccount;
    // Counts the takes, so that news of an earlier take's worker is recognised as such.
    quint64 mTake = 0;
    // Whether another application was in front when the take was stopped, before any panel
    // of ours could come to the front.
    bool mOtherApplicationInFront = false;
    std::function<void()> mEmulateStopPressed = [] {};
    // Receives the worker's news on the main thread; gone with the controller.
    QObject mContext;
    void deliverLink(OmvoRecording &recording);
    // The link after the desktop said whether it took it onto the clipboard.
    void handOverLink(const QString &text, bool copied, bool otherApplicationInFront);
    // Tells the user where the link is: on the clipboard, or offered to copy.
    void tellWhereTheLinkIs(const QString &text, bool copied);
};
