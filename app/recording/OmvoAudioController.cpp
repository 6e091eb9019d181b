#include "OmvoAudioController.h"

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
#include "RecordingNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>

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

int encodeByEncoding(const QString &tempPath, const QString &fullPath)
{
    const AudioEncoding encoding = AudioEncoding::current();
    if (usesExternalEncoder(encoding))
        return externalEncodeFileToMP3(tempPath, fullPath);
    return builtInEncoder(encoding)(QFile::encodeName(tempPath).constData(),
                                    QFile::encodeName(fullPath).constData());
}

} // namespace

OmvoAudioController::OmvoAudioController(Neighbours neighbours, Dialogs &dialogs)
    : mNeighbours(std::move(neighbours)), mDialogs(dialogs)
{
}

OmvoAudioController::~OmvoAudioController() = default;

QString OmvoAudioController::temporaryPath()
{
    const QString folder = OmvoPrefs::getTextForKey(OmvoPrefs::kRecordedFilesLocation);
    return QStringLiteral("%1/%2").arg(folder, QStringLiteral("_temporary.aiff"));
}

void OmvoAudioController::emulatePressCmdV()
{
    // Where no key can be sent the link stays on the clipboard; the reason is logged.
    DesktopServices::sendPaste();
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
    // An MP3 take is encoded while it is captured. A record-and-upload take is left to its own
    // worker, which is not part of this controller yet: until then such a take is captured like
    // any other and delivered by postprocessRecAndUpload.
    if (mode != kModeUpload) {
        if (const auto quality = builtInMp3Quality())
            mLiveEncoder = std::make_unique<LiveMp3Encoder>(tempPath, *quality);
    }
    return 0;
}

void OmvoAudioController::stopRecording(int mode)
{
    stop_recording();
    mNeighbours.recordingStopped();
    // A take that is discarded or not encoded drops what was encoded during capture.
    const auto dropLiveEncoder = qScopeGuard([this] { mLiveEncoder.reset(); });
    if (mode == kModeAbort) {
        recordingStartedAt.reset();
        stopUploadThread(2);
        return;
    }

    const double seconds =
        recordingStartedAt ? std::chrono::duration<double>(mClock() - *recordingStartedAt).count()
                           : 0.0;
    Log::info(QString::asprintf("recorded sound %f seconds mode %d", seconds, mode));
    recordingStartedAt.reset();
    if (seconds < double(OmvoPrefs::getIntForKey(OmvoPrefs::kMinimumRecordingTime))) {
        Log::info(QString::asprintf(
            "recording time %f is less the minimum allowed, recording ignored", seconds));
        stopUploadThread(2);
        return;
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
}

int OmvoAudioController::encodeTake(const QString &tempPath, const QString &fullPath)
{
    const std::unique_ptr<LiveMp3Encoder> live = std::move(mLiveEncoder);
    if (live && live->capturePath() == QFile::encodeName(tempPath) &&
        live->quality() == builtInMp3Quality()) {
        QString why;
        if (live->finish(QFile::encodeName(fullPath), &why))
            return 0;
        Log::info(QStringLiteral("encoding during capture failed (%1); encoding the take again")
                      .arg(why));
    }
    return encodeByEncoding(tempPath, fullPath);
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
    stopUploadThread(1);
    return 0;
}

void OmvoAudioController::stopUploadThread(int)
{
    // No record-and-upload worker exists yet, so there is never one to finish or abort.
}
