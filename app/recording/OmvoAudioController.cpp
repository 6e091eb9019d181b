#include "OmvoAudioController.h"

#include "AiffCaptureFile.h"
#include "AudioCapture.h"
#include "AudioEncoding.h"
#include "DesktopServices.h"
#include "Dialogs.h"
#include "Encoders.h"
#include "LiveMp3Encoder.h"
#include "Log.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "QuitWatch.h"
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

bool usesExternalEncoder(const AudioEncoding &encoding)
{
    return encoding.format() == AudioEncoding::Format::Mp3 &&
           OmvoPrefs::getIntForKey(OmvoPrefs::kUseExternalEncoder) != 0;
}

// The quality of the built-in MP3 encoder when it makes the take's file; none when a WAV
// encoding or the external encoder makes it.
std::optional<LameEncoder::Quality> builtInMp3Quality()
{
    const AudioEncoding encoding = AudioEncoding::current();
    if (encoding.format() != AudioEncoding::Format::Mp3 || usesExternalEncoder(encoding))
        return std::nullopt;
    return encoding.isHighQuality() ? LameEncoder::Quality::High : LameEncoder::Quality::Normal;
}

// Encodes by the encoding that the settings chose when the take stopped; runs on any thread.
int encodeByEncoding(const AudioEncoding &encoding,
                     const std::optional<ExternalEncoderCommand> &external, const QString &tempPath,
                     const QString &fullPath)
{
    if (external)
        return external->run(tempPath, fullPath);
    return builtInEncoder(encoding)(QFile::encodeName(tempPath).constData(),
                                    QFile::encodeName(fullPath).constData());
}

} // namespace

OmvoAudioController::OmvoAudioController(Neighbours neighbours, Dialogs &dialogs)
    : mNeighbours(std::move(neighbours)), mDialogs(dialogs)
{
    // The first press then finds the sound server's state at hand.
    connect_sound_server();
}

OmvoAudioController::~OmvoAudioController()
{
    // The worker's news goes to mContext, which must outlive it.
    mUploadWorker.reset();
}

QString OmvoAudioController::temporaryPath()
{
    const QString folder = OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
    return QStringLiteral("%1/%2").arg(folder, QStringLiteral("_temporary.aiff"));
}

QString OmvoAudioController::takeRunningMarkerPath()
{
    const QString folder = OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
    return QStringLiteral("%1/%2").arg(folder, QStringLiteral("._temporary.aiff.running"));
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
    const QString fullPath =
        mNeighbours.createOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat));
    if (postprocessEncode(tempPath, fullPath) != 0)
        return false;
    QFile::remove(tempPath);
    if (mNeighbours.notifyUser)
        mNeighbours.notifyUser(
            QCoreApplication::translate("OmvoAudioController",
                                        "A recording that was cut off has been saved as %1.")
                .arg(QFileInfo(fullPath).fileName()));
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

bool OmvoAudioController::isDefaultInputOmvo()
{
    return ::isDefaultInputOmvo();
}

double OmvoAudioController::getPremultiply()
{
    return ::getPremultiply();
}

int OmvoAudioController::startRecording(int mode)
{
    mNeighbours.recordingStarted();
    recordingStartedAt = mClock();
    const QByteArray tempPath = QFile::encodeName(temporaryPath());
    const int err = start_recording(tempPath.constData(), getPremultiply());
    if (err != 0) {
        // The Advanced page is locked only while capture runs.
        recordingStartedAt.reset();
        mNeighbours.recordingStopped();
        return err;
    }
    // Should the program be killed during the take, the next start finds the marker.
    QFile marker(takeRunningMarkerPath());
    if (!marker.open(QIODevice::WriteOnly))
        Log::warning(
            QStringLiteral("Cannot mark the take as running: %1").arg(marker.errorString()));
    // An MP3 take is encoded while it is captured; a record-and-upload take by its worker,
    // which also sends it.
    if (mode != kModeUpload) {
        if (const auto quality = builtInMp3Quality())
            mLiveEncoder = std::make_unique<LiveMp3Encoder>(tempPath, *quality);
    } else {
        startUploadWorker();
    }
    return 0;
}

void OmvoAudioController::startUploadWorker()
{
    mUploadAccount = uploadAccount().value_or(RecAndUploadWorker::Account{});
    mUploadResult.reset();
    // The name is chosen here, where the recordings list lives, before the worker runs.
    const QString totalPath =
        mNeighbours.createOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat));
    RecAndUploadWorker::Callbacks callbacks;
    callbacks.uploadFailed = [this, take = ++mTake](const QString &) {
        QMetaObject::invokeMethod(
            &mContext, [this, take] { uploadFailed(take); }, Qt::QueuedConnection);
    };
    mUploadWorker = std::make_unique<RecAndUploadWorker>(temporaryPath(), totalPath, mUploadAccount,
                                                         std::move(callbacks));
}

void OmvoAudioController::uploadFailed(quint64 take)
{
    // Only the running take's worker stops its take; once the stop has taken the worker, the
    // stop is under way already.
    if (take == mTake && mUploadWorker)
        mEmulateStopPressed();
}

int OmvoAudioController::stopRecording(int mode)
{
    const int captureError = stop_recording();
    QFile::remove(takeRunningMarkerPath());
    mNeighbours.recordingStopped();
    // A window of ours with the keyboard focus means we are in front. The application state
    // alone is no guide: on X11 it reads active in a program that never showed a window.
    mOtherApplicationInFront = QGuiApplication::focusWindow() == nullptr;
    // A take that is discarded or not encoded drops what was encoded during capture.
    const auto dropLiveEncoder = qScopeGuard([this] { mLiveEncoder.reset(); });
    if (mode == kModeAbort) {
        recordingStartedAt.reset();
        stopUploadThread(RecAndUploadWorker::Abort);
        return 0;
    }
    // A take without a single sample is no recording: nothing to save, nothing to upload.
    if (captureError != 0) {
        Log::warning(QStringLiteral("The take has no sound: the sound server gave it none"));
        recordingStartedAt.reset();
        stopUploadThread(RecAndUploadWorker::Abort);
        return captureError;
    }

    const double seconds =
        recordingStartedAt ? std::chrono::duration<double>(mClock() - *recordingStartedAt).count()
                           : 0.0;
    Log::info(QString::asprintf("recorded sound %f seconds mode %d", seconds, mode));
    recordingStartedAt.reset();
    if (seconds < double(OmvoPrefs::getIntForKey(OmvoPrefs::kMinimumRecordingTime))) {
        Log::info(QString::asprintf(
            "recording time %f is less the minimum allowed, recording ignored", seconds));
        stopUploadThread(RecAndUploadWorker::Abort);
        return 0;
    }

    const QString tempPath = temporaryPath();
    int result = 1;
    switch (mode) {
    case kModeSave:
        result = postprocessRec(tempPath);
        break;
    case kModeAttach:
        result = postprocessRecAndAttach(tempPath);
        break;
    case kModeSaveAs:
        result = postprocessRecAndSave(tempPath);
        break;
    case kModeUpload:
        result = postprocessRecAndUpload(tempPath);
        break;
    default:
        break;
    }
    mNeighbours.refreshRecordingsList();
    // A take that failed is kept until the next start replaces it.
    if (result == 0)
        QFile::remove(tempPath);
    return 0;
}

void OmvoAudioController::deliverStoppedTake()
{
    if (const std::optional<RecAndUploadWorker::Result> result = std::exchange(mUploadResult, {}))
        listenPartialUploadResult(*result);
}

int OmvoAudioController::encodeTake(const QString &tempPath, const QString &fullPath)
{
    // The settings are read here, on the main thread; the encoding runs behind the wait panel.
    std::unique_ptr<LiveMp3Encoder> live = std::move(mLiveEncoder);
    if (live && (live->capturePath() != QFile::encodeName(tempPath) ||
                 live->quality() != builtInMp3Quality()))
        live.reset();
    const AudioEncoding encoding = AudioEncoding::current();
    std::optional<ExternalEncoderCommand> external;
    if (usesExternalEncoder(encoding))
        external = ExternalEncoderCommand::fromSettings();
    int err = 0;
    runInBackground(QCoreApplication::translate("OmvoAudioController", "Saving the recording"),
                    [&] {
                        QString why;
                        if (live && live->finish(QFile::encodeName(fullPath), &why))
                            return;
                        if (live)
                            Log::info(QStringLiteral("encoding during capture failed (%1); "
                                                     "encoding the take again")
                                          .arg(why));
                        err = encodeByEncoding(encoding, external, tempPath, fullPath);
                    });
    return err;
}

void OmvoAudioController::runInBackground(const QString &text, const std::function<void()> &work)
{
    // Short work shows nothing; the windows take no input meanwhile.
    if (mNeighbours.waitPanel)
        mNeighbours.waitPanel->run(text, work, std::chrono::milliseconds(500));
    else
        work();
}

int OmvoAudioController::postprocessEncode(const QString &tempPath, const QString &fullPath)
{
    const int err = encodeTake(tempPath, fullPath);
    if (err != 0)
        return err;
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.addRecording(std::make_shared<OmvoRecording>(fullPath));
    recordings.saveToPref();
    mNeighbours.refreshRecordingsList();
    return 0;
}

int OmvoAudioController::postprocessRec(const QString &tempPath)
{
    const QString fullPath =
        mNeighbours.createOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat));
    return postprocessEncode(tempPath, fullPath);
}

int OmvoAudioController::postprocessRecAndAttach(const QString &tempPath)
{
    const QString fullPath =
        mNeighbours.createOutputPath(OmvoPrefs::getIntForKey(OmvoPrefs::kFileNameFormat));
    const int result = postprocessEncode(tempPath, fullPath);
    // A mail program that cannot be started is logged by the attachment; the take is saved.
    if (result == 0)
        mNeighbours.attachFile(fullPath);
    return result;
}

int OmvoAudioController::postprocessRecAndSave(const QString &tempPath)
{
    const QString ext = AudioEncoding::current().extension();
    Dialogs::Chooser chooser;
    chooser.prompt = QCoreApplication::translate("OmvoAudioController", "Save");
    chooser.message = QCoreApplication::translate("OmvoAudioController", "Save the recording");
    chooser.folder = OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
    chooser.nameFilter = QStringLiteral("%1 (*.%2)").arg(ext.toUpper(), ext);
    QString proposed;
    for (;;) {
        const QuitWatch quit;
        const std::optional<QString> chosen = mDialogs.chooseSaveFile(chooser, proposed);
        if (!chosen) {
            // Cancel drops the take; a quit that closed the dialog keeps it as the capture
            // file, as a quit during the take does.
            return quit.quitRequested() ? 1 : 0;
        }
        // The extension is added here, so the question about an existing file is ours.
        const QString fullPath = RecordingNames::withExtension(*chosen, ext);
        if (!QFileInfo::exists(fullPath) || confirmReplace(fullPath))
            return postprocessEncode(tempPath, fullPath);
        proposed = fullPath;
    }
}

bool OmvoAudioController::confirmReplace(const QString &path)
{
    const auto text = [](const char *english) {
        return QCoreApplication::translate("OmvoAudioController", english);
    };
    return mDialogs.question(
        text("Replace"),
        text("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
        text("Replace"), text("Cancel"));
}

int OmvoAudioController::postprocessRecAndUpload(const QString &)
{
    stopUploadThread(RecAndUploadWorker::Finish);
    // The capture file stays when the take could not be made into its MP3 file.
    return mUploadResult && mUploadResult->fileName ? 0 : 1;
}

void OmvoAudioController::stopUploadThread(int condition)
{
    // Taken out for good: news that arrives while the stop waits finds no worker.
    std::unique_ptr<RecAndUploadWorker> worker = std::move(mUploadWorker);
    if (!worker)
        return;
    if (condition != RecAndUploadWorker::Finish) {
        RecAndUploadWorker::abortInBackground(std::move(worker));
        return;
    }
    worker->request(RecAndUploadWorker::Finish);
    // Sending the last part can take a moment: after half a second the user sees it and may
    // keep the take on this computer instead.
    runInBackground(QCoreApplication::translate("OmvoAudioController", "Sending the recording"),
                    [&worker] { worker->waitForEnd(&WorkCancel::requested); });
    mUploadResult = worker->result();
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
    std::shared_ptr<OmvoRecording> recording;
    if (link) {
        recording = std::make_shared<OmvoRecording>(*result.fileName, mUploadAccount.host,
                                                    mUploadAccount.userId, *link);
        deliverLink(*recording);
    } else {
        // Kept on this computer without a link: the Recordings page can upload it later.
        recording = std::make_shared<OmvoRecording>(*result.fileName);
    }
    OmvoRecordingsManager &recordings = OmvoRecordingsManager::sharedInstance();
    recordings.addRecording(recording);
    recordings.saveToPref();
    mNeighbours.refreshRecordingsList();
}

void OmvoAudioController::deliverLink(OmvoRecording &recording)
{
    if (OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview) != 0 && mNeighbours.showBrowser) {
        mNeighbours.showBrowser(recording);
        return;
    }
    // Whether the desktop took the link is known only once it has answered.
    const QString text = RecordingDelivery::linkText(recording);
    const bool otherInFront = mOtherApplicationInFront;
    DesktopServices::copyText(text, &mContext, [this, text, otherInFront](bool copied) {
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
    const bool newLine = OmvoPrefs::getIntForKey(OmvoPrefs::kInsertNewLine) != 0;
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
