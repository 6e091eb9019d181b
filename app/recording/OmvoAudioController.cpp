#include "OmvoAudioController.h"

#include "AiffCaptureFile.h"
#include "AudioEncoding.h"
#include "DesktopServices.h"
#include "Dialogs.h"
#include "Encoders.h"
#include "LiveMp3Encoder.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingDelivery.h"
#include "RecordingNames.h"
#include "WaitPanel.h"
#include "WorkCancel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

#include <memory>
#include <utility>

namespace {

// Encodes by the take's encoding; runs on any thread.
int encodeByEncoding(const Take &take, const QString &fullPath)
{
    if (take.externalEncoder)
        return take.externalEncoder->run(take.capturePath, fullPath);
    return builtInEncoder(take.encoding)(QFile::encodeName(take.capturePath).constData(),
                                         QFile::encodeName(fullPath).constData());
}

} // namespace

OmvoAudioController::OmvoAudioController(Neighbours neighbours, Dialogs &dialogs,
                                         TakeCapture &capture)
    : mNeighbours(std::move(neighbours)), mDialogs(dialogs), mCapture(capture)
{
}

OmvoAudioController::~OmvoAudioController()
{
    // The worker's news comes to this object, which must outlive it.
    mUploadWorker.reset();
}

QString OmvoAudioController::temporaryPath()
{
    return Take::capturePathIn(OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation));
}

QString OmvoAudioController::takeRunningMarkerPath()
{
    return Take::runningMarkerPathIn(OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation));
}

bool OmvoAudioController::recoverInterruptedTake()
{
    const QString marker = takeRunningMarkerPath();
    if (!QFile::exists(marker))
        return false;
    QFile::remove(marker);
    const QString tempPath = temporaryPath();
    QFile capture(tempPath);
    std::optional<AiffCaptureFile::Header> header;
    if (capture.open(QIODevice::ReadOnly))
        header = AiffCaptureFile::readHeader(capture.handle());
    capture.close();
    if (!header || header->frames == 0)
        return false;
    Log::info(QStringLiteral("A take was cut off: saving %1 frames of %2")
                  .arg(header->frames)
                  .arg(tempPath));
    const Take take = Take::fromSettings({});
    const QString fullPath = mNeighbours.createOutputPath(take);
    encodeAndList(take, fullPath, [this, tempPath, fullPath](int err) {
        if (err != 0)
            return;
        QFile::remove(tempPath);
        if (mNeighbours.notifyUser)
            mNeighbours.notifyUser(
                QCoreApplication::translate("OmvoAudioController",
                                            "A recording that was cut off has been saved as %1.")
                    .arg(QFileInfo(fullPath).fileName()));
    });
    return true;
}

bool OmvoAudioController::pasteWithCtrlV(bool thenReturn)
{
    // Where no key can be sent the link stays on the clipboard; the reason is logged.
    return DesktopServices::pasteIntoFront(thenReturn);
}

QString OmvoAudioController::pasteYourselfText()
{
    return QCoreApplication::translate("OmvoAudioController", "Link copied: paste it with Ctrl+V");
}

std::optional<RecAndUploadWorker::Account> OmvoAudioController::uploadAccount() const
{
    return mNeighbours.uploadAccount ? mNeighbours.uploadAccount() : std::nullopt;
}

int OmvoAudioController::startRecording(const Take::Press &press)
{
    Take take = Take::fromSettings(press);
    take.number = ++mTakes;
    take.gain = mCapture.defaultInputGain();
    if (press.mode == kModeUpload)
        take.account = uploadAccount();
    mNeighbours.recordingStarted();
    take.startedAt = mClock();
    mTake = std::move(take);
    // The capture feeds the take's one encoder, in memory: an MP3 take's, so that the stop has
    // little left to do, or a record-and-upload take's worker, which also sends it.
    std::vector<std::shared_ptr<CaptureListener>> listeners;
    if (mTake->mode == kModeUpload) {
        startUploadWorker();
        listeners.push_back(mUploadWorker->captureListener());
    } else if (const auto quality = mTake->builtInMp3Quality()) {
        mLiveEncoder = std::make_shared<LiveMp3Encoder>(*quality);
        listeners.push_back(mLiveEncoder);
    }
    const int err = mCapture.start(mTake->capturePath, mTake->gain, std::move(listeners));
    if (err != 0) {
        // The Advanced page is locked only while capture runs.
        mLiveEncoder.reset();
        abortUploadWorker();
        mTake.reset();
        mNeighbours.recordingStopped();
        return err;
    }
    // Should the program be killed during the take, the next start finds the marker.
    QFile marker(mTake->runningMarkerPath);
    if (!marker.open(QIODevice::WriteOnly))
        Log::warning(
            QStringLiteral("Cannot mark the take as running: %1").arg(marker.errorString()));
    return 0;
}

void OmvoAudioController::startUploadWorker()
{
    mUploadAccount = mTake->account.value_or(RecAndUploadWorker::Account{});
    mUploadResult.reset();
    // The name is chosen here, where the recordings list lives, before the worker runs.
    const QString totalPath = mNeighbours.createOutputPath(*mTake);
    RecAndUploadWorker::Callbacks callbacks;
    callbacks.uploadFailed = [this, take = mTake->number](const QString &) {
        QMetaObject::invokeMethod(
            this, [this, take] { uploadFailed(take); }, Qt::QueuedConnection);
    };
    mUploadWorker =
        std::make_unique<RecAndUploadWorker>(totalPath, mUploadAccount, std::move(callbacks));
}

void OmvoAudioController::uploadFailed(quint64 take)
{
    // Only the running take's worker stops its take; once the stop has taken the worker, the
    // stop is under way already.
    if (mTake && take == mTake->number && mUploadWorker)
        mEmulateStopPressed();
}

void OmvoAudioController::stopRecording(int mode)
{
    const int captureError = mCapture.stop();
    if (!mTake) {
        endTake(0);
        return;
    }
    QFile::remove(mTake->runningMarkerPath);
    mNeighbours.recordingStopped();
    // A window of ours with the keyboard focus means we are in front. The application state
    // alone is no guide: on X11 it reads active in a program that never showed a window.
    mOtherApplicationInFront = QGuiApplication::focusWindow() == nullptr;
    if (mode == kModeAbort) {
        abortUploadWorker();
        endTake(0);
        return;
    }
    // A take without a single sample is no recording: nothing to save, nothing to upload.
    if (captureError != 0) {
        Log::warning(QStringLiteral("The take has no sound: the sound server gave it none"));
        abortUploadWorker();
        endTake(captureError);
        return;
    }
    const double seconds = std::chrono::duration<double>(mClock() - mTake->startedAt).count();
    Log::info(QString::asprintf("recorded sound %f seconds mode %d", seconds, mTake->mode));
    if (seconds < double(mTake->minimumSeconds)) {
        Log::info(QString::asprintf(
            "recording time %f is less the minimum allowed, recording ignored", seconds));
        abortUploadWorker();
        endTake(0);
        return;
    }
    finishTake(mTake->mode);
}

void OmvoAudioController::finishTake(int mode)
{
    const Finished finished = [this](int result) { takeFinished(result); };
    switch (mode) {
    case kModeSave:
        encodeAndList(*mTake, mNeighbours.createOutputPath(*mTake), finished);
        break;
    case kModeAttach: {
        const QString fullPath = mNeighbours.createOutputPath(*mTake);
        encodeAndList(*mTake, fullPath, [this, fullPath](int result) {
            // A mail program that cannot be started is logged by the attachment; the take is
            // saved.
            if (result == 0)
                mNeighbours.attachFile(fullPath);
            takeFinished(result);
        });
        break;
    }
    case kModeSaveAs:
        saveAs(QString(), finished);
        break;
    case kModeUpload:
        finishUpload(finished);
        break;
    default:
        takeFinished(1);
        break;
    }
}

void OmvoAudioController::takeFinished(int result)
{
    mNeighbours.refreshRecordingsList();
    // A take that failed is kept until the next start replaces it.
    if (result == 0 && mTake)
        QFile::remove(mTake->capturePath);
    endTake(0);
}

void OmvoAudioController::endTake(int captureError)
{
    // What was encoded during capture goes with the take.
    mLiveEncoder.reset();
    if (mTake) {
        mPreview = mTake->preview;
        mInsertNewLine = mTake->insertNewLine;
    }
    mTake.reset();
    emit takeEnded(captureError);
}

void OmvoAudioController::deliverStoppedTake()
{
    if (const std::optional<RecAndUploadWorker::Result> result = std::exchange(mUploadResult, {}))
        listenPartialUploadResult(*result);
}

void OmvoAudioController::runInBackground(const QString &text, std::function<void()> work,
                                          std::function<void()> then)
{
    // Short work shows nothing; the windows take no input meanwhile.
    WaitPanel &panel = mNeighbours.waitPanel ? *mNeighbours.waitPanel : WaitPanel::inPlace();
    panel.start(text, std::move(work), std::chrono::milliseconds(500), this,
                [then = std::move(then)](bool) { then(); });
}

void OmvoAudioController::encodeAndList(const Take &take, const QString &fullPath,
                                        const Finished &finished)
{
    // The take's MP3 encoded during capture, when it was; the encoding runs behind the wait
    // panel, with what it owns.
    std::shared_ptr<LiveMp3Encoder> live =
        take.number == (mTake ? mTake->number : 0) ? std::exchange(mLiveEncoder, {}) : nullptr;
    auto err = std::make_shared<int>(0);
    runInBackground(
        QCoreApplication::translate("OmvoAudioController", "Saving the recording"),
        [live, take, fullPath, err] {
            QString why;
            if (live && live->finish(QFile::encodeName(fullPath), &why))
                return;
            if (live)
                Log::info(QStringLiteral("encoding during capture failed (%1); "
                                         "encoding the take again")
                              .arg(why));
            *err = encodeByEncoding(take, fullPath);
        },
        [this, fullPath, err, finished] {
            if (*err == 0) {
                OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
                recordings.addRecording(std::make_shared<OmvoRecording>(fullPath));
                recordings.saveToPref();
                mNeighbours.refreshRecordingsList();
            }
            finished(*err);
        });
}

void OmvoAudioController::saveAs(const QString &proposed, const Finished &finished)
{
    const QString ext = mTake->encoding.extension();
    Dialogs::Chooser chooser;
    chooser.prompt = QCoreApplication::translate("OmvoAudioController", "Save");
    chooser.message = QCoreApplication::translate("OmvoAudioController", "Save the recording");
    chooser.folder = mTake->folder;
    chooser.nameFilter = QStringLiteral("%1 (*.%2)").arg(ext.toUpper(), ext);
    // A quit while the dialog is open answers nothing: the take stays as the capture file, as a
    // quit during the take leaves it.
    mDialogs.chooseSaveFile(
        chooser, proposed, this, [this, ext, finished](const std::optional<QString> &chosen) {
            if (!chosen) {
                // Cancel drops the take.
                finished(0);
                return;
            }
            // The extension is added here, so the question about an existing file is ours.
            const QString fullPath = RecordingNames::withExtension(*chosen, ext);
            if (!QFileInfo::exists(fullPath)) {
                encodeAndList(*mTake, fullPath, finished);
                return;
            }
            confirmReplace(fullPath, [this, fullPath, finished](bool replace) {
                if (replace)
                    encodeAndList(*mTake, fullPath, finished);
                else
                    saveAs(fullPath, finished);
            });
        });
}

void OmvoAudioController::confirmReplace(const QString &path,
                                         std::function<void(bool replace)> answered)
{
    const auto text = [](const char *english) {
        return QCoreApplication::translate("OmvoAudioController", english);
    };
    mDialogs.question(
        text("Replace"),
        text("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
        text("Replace"), text("Cancel"), this, std::move(answered));
}

void OmvoAudioController::finishUpload(const Finished &finished)
{
    // Taken out for good: news that arrives while the stop waits finds no worker.
    std::shared_ptr<RecAndUploadWorker> worker = std::move(mUploadWorker);
    if (!worker) {
        finished(1);
        return;
    }
    worker->forgetCallbacks();
    worker->request(RecAndUploadWorker::Finish);
    // Sending the last part can take a moment: after half a second the user sees it and may
    // keep the take on this computer instead.
    runInBackground(
        QCoreApplication::translate("OmvoAudioController", "Sending the recording"),
        [worker] { worker->waitForEnd(&WorkCancel::requested); },
        [this, worker, finished] {
            mUploadResult = worker->result();
            // The capture file stays when the take could not be made into its MP3 file.
            finished(mUploadResult->fileName ? 0 : 1);
        });
}

void OmvoAudioController::abortUploadWorker()
{
    RecAndUploadWorker::abortInBackground(std::move(mUploadWorker));
}

void OmvoAudioController::listenPartialUploadResult(const RecAndUploadWorker::Result &result)
{
    const std::optional<QString> link = result.link();
    if (!link && result.message && !result.keptLocally) {
        // The title is the same in every language; the text is the server's or ours. The
        // desktop's notification says it without stopping the user; without one, the alert.
        const QString title = QStringLiteral("Upload Error");
        QString kept = *result.message;
        if (result.fileName)
            kept += QLatin1Char(' ') +
                    QCoreApplication::translate("OmvoAudioController",
                                                "The recording was kept on this computer as %1.")
                        .arg(QFileInfo(*result.fileName).fileName());
        if (!mNeighbours.notifyProblem || !mNeighbours.notifyProblem(title, kept))
            mDialogs.alert(title, *result.message);
    }
    if (!result.fileName)
        return;
    // Kept on this computer without a link, the Recordings page can upload it later.
    const auto recording =
        link ? std::make_shared<OmvoRecording>(*result.fileName, mUploadAccount.host,
                                               mUploadAccount.userId, *link)
             : std::make_shared<OmvoRecording>(*result.fileName);
    // Listed first: the preview, once closed, refreshes the listed recording's title.
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.addRecording(recording);
    recordings.saveToPref();
    mNeighbours.refreshRecordingsList();
    if (link)
        deliverLink(*recording);
}

void OmvoAudioController::deliverLink(OmvoRecording &recording)
{
    if (mPreview && mNeighbours.showBrowser) {
        mNeighbours.showBrowser(recording);
        return;
    }
    // Whether the desktop took the link is known only once it has answered.
    const QString text = RecordingDelivery::linkText(recording);
    const bool otherInFront = mOtherApplicationInFront;
    DesktopServices::copyText(text, this, [this, text, otherInFront](bool copied) {
        handOverLink(text, copied, otherInFront);
    });
}

void OmvoAudioController::handOverLink(const QString &text, bool copied, bool otherInFront)
{
    // With this application in front when the take was stopped the link is only copied.
    if (!otherInFront && copied) {
        Log::info(QStringLiteral("Link copied; this program was in front"));
        return;
    }
    // The new line follows the link, once the application in front has it.
    const bool newLine = mInsertNewLine;
    if (otherInFront && copied && pasteWithCtrlV(newLine)) {
        Log::info(QStringLiteral("Pasting the link into the application in front"));
        return;
    }
    const auto typed = [this, text, copied](bool done) {
        if (done)
            Log::info(QStringLiteral("The link was typed into the application in front"));
        else
            tellWhereTheLinkIs(text, copied);
    };
    if (otherInFront && mNeighbours.typeIntoFront &&
        mNeighbours.typeIntoFront(text, newLine, typed))
        return;
    tellWhereTheLinkIs(text, copied);
}

void OmvoAudioController::tellWhereTheLinkIs(const QString &text, bool copied)
{
    if (!copied && mNeighbours.offerLink) {
        Log::info(QStringLiteral("The link is on no clipboard: offering it to copy"));
        mNeighbours.offerLink(text);
        return;
    }
    // The link itself stays out of the log: whoever has it can hear the recording.
    if (!copied)
        Log::warning(QStringLiteral("The link could not be copied, and there is no way to "
                                    "offer it"));
    else if (mNeighbours.notifyUser)
        mNeighbours.notifyUser(pasteYourselfText());
}
