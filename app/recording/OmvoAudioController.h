#pragma once

#include "OmvoRecording.h"
#include "RecAndUploadWorker.h"
#include "Take.h"
#include "TakeCapture.h"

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
// the chosen encoding and the new recording in the recordings list. The take is a Take value
// made at its start; its end is a chain of continuations (the wait panel's, the dialogs'), so
// nothing here waits. Main thread only; no widgets.
class OmvoAudioController : public QObject
{
    Q_OBJECT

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
        std::function<QString(const Take &take)> createOutputPath;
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

    OmvoAudioController(Neighbours neighbours, Dialogs &dialogs,
                        TakeCapture &capture = TakeCapture::soundServer());
    ~OmvoAudioController() override;

    void setClock(Clock clock) { mClock = std::move(clock); }
    // The take controller's stop, run when the upload of a record-and-upload take cannot go on.
    void setEmulateStopPressed(std::function<void()> stop)
    {
        mEmulateStopPressed = std::move(stop);
    }
    // The account a record-and-upload take would go to; none while logged out.
    std::optional<RecAndUploadWorker::Account> uploadAccount() const;
    bool isLoginPending() const { return mNeighbours.loginPending && mNeighbours.loginPending(); }

    // Makes the take of the press from the settings and starts its capture: 0, else the
    // capture's error code (the Advanced page is unlocked).
    int startRecording(const Take::Press &press);
    int startRecording(int mode) { return startRecording(Take::Press{'A', false, mode}); }
    // Stops capture and post-processes the take in the mode it started in, or discards it for
    // mode 4 and for a take shorter than the minimum. It returns at once; takeEnded tells when
    // the take is delivered (maybe before this returns), except for what a record-and-upload
    // take leaves to deliverStoppedTake().
    void stopRecording(int mode);
    // Delivers what the stop of a record-and-upload take left: the alert or the link, and the
    // recording in the list. The take controller calls it once the take has ended, so that
    // nothing the delivery shows runs while the take still counts as running.
    void deliverStoppedTake();
    // The take that runs or is being finished; none between takes.
    const std::optional<Take> &take() const { return mTake; }

    // The end of a record-and-upload take, on the main thread: the "Upload Error" alert, or the
    // link delivered; the take's MP3 file enters the recordings list either way. A reply that
    // is not a web address counts as a failed upload.
    void listenPartialUploadResult(const RecAndUploadWorker::Result &result);

    // Ctrl+V to the application in front, where the desktop allows synthetic keys, and with
    // thenReturn a Return after the pasted text; it happens shortly after the call. False when
    // no key can be sent there.
    static bool pasteWithCtrlV(bool thenReturn);
    // The tray message of a link that is on the clipboard but could not be pasted.
    static QString pasteYourselfText();
    bool isDefaultInputOmvo() { return mCapture.isDefaultInputOmvo(); }

    static QString temporaryPath();
    // Marks a capture under way: left behind only when the program was killed during a take.
    static QString takeRunningMarkerPath();
    // At start: a take that the program's end cut off (a kill, a power cut) is in the capture
    // file up to its last whole buffer. It becomes a recording as the settings say, and the user
    // is told once. False when there was none; when it cannot be saved, the file stays.
    bool recoverInterruptedTake();

signals:
    // The take is over: delivered, discarded, or kept as the capture file when it failed.
    // captureError is the capture's error code when the sound server never gave the take a
    // sample (nothing was delivered then), else 0.
    void takeEnded(int captureError);

private:
    using Finished = std::function<void(int result)>;
    // The post-processing of each mode; `finished` hears 0 when the take became a recording.
    void finishTake(int mode);
    void saveAs(const QString &proposed, const Finished &finished);
    void finishUpload(const Finished &finished);
    // Encodes the take into fullPath and enters the recording into the recordings list.
    void encodeAndList(const Take &take, const QString &fullPath, const Finished &finished);
    // After the post-processing: the list refreshed, the capture file removed once it became a
    // recording, the take over.
    void takeFinished(int result);
    void endTake(int captureError);

    // Asks before a Save-as take replaces an existing file.
    void confirmReplace(const QString &path, std::function<void(bool replace)> answered);
    // Ends the upload worker of a record-and-upload take at once: it ends in the background.
    void abortUploadWorker();
    void startUploadWorker();
    // The worker's news that the upload cannot go on, on the main thread.
    void uploadFailed(quint64 take);
    // Runs work on a worker thread behind the wait panel (in place without one); then runs on
    // the main thread afterwards.
    void runInBackground(const QString &text, std::function<void()> work,
                         std::function<void()> then);

    Neighbours mNeighbours;
    Dialogs &mDialogs;
    TakeCapture &mCapture;
    Clock mClock = &std::chrono::steady_clock::now;
    // The take from its start to its end.
    std::optional<Take> mTake;
    // Encodes an MP3 take while it is captured, so the stop has little left to do; shared with
    // the work that finishes it.
    std::shared_ptr<LiveMp3Encoder> mLiveEncoder;
    // The record-and-upload take's worker. The stop moves it out, so that nothing during its
    // wait can reach it.
    std::unique_ptr<RecAndUploadWorker> mUploadWorker;
    std::optional<RecAndUploadWorker::Result> mUploadResult;
    // The account of the last record-and-upload take, for its delivery after the take's end.
    RecAndUploadWorker::Account mUploadAccount;
    // Counts the takes, so that news of an earlier take's worker is recognised as such.
    quint64 mTakes = 0;
    // Whether another application was in front when the take was stopped, before any panel
    // of ours could come to the front.
    bool mOtherApplicationInFront = false;
    std::function<void()> mEmulateStopPressed = [] {};
    // The delivery's settings, from the take that ended.
    bool mPreview = true;
    bool mInsertNewLine = true;
    void deliverLink(OmvoRecording &recording);
    // The link after the desktop said whether it took it onto the clipboard.
    void handOverLink(const QString &text, bool copied, bool otherApplicationInFront);
    // Tells the user where the link is: on the clipboard, or offered to copy.
    void tellWhereTheLinkIs(const QString &text, bool copied);
};
