#include "RecordingSharing.h"

#include "Dialogs.h"
#include "HttpClient.h"
#include "HttpUpload.h"
#include "Log.h"
#include "Mp3Info.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingLink.h"
#include "ServerAddress.h"
#include "WaitPanel.h"

#include <QCoreApplication>
#include <QFile>

namespace {

} // namespace

RecordingSharing::RecordingSharing(OmvoRecordingsManager &recordings, OmvoLoginController &login,
                                   Dialogs &dialogs, WaitPanel &waitPanel)
    : mRecordings(recordings), mLogin(login), mDialogs(dialogs), mWaitPanel(waitPanel)
{
}

bool RecordingSharing::uploadFile(OmvoRecording &recording, bool showPreview)
{
    const QString path = recording.fpath();
    const QString userId = mLogin.getUserId().value_or(QString());
    const QString host = mLogin.getServer();
    QString reply;
    if (!QFile::exists(path)) {
        reply = QStringLiteral("Error: The file \"%1\" no longer exists.").arg(path);
    } else {
        const QString url = ServerAddress::make(host, QStringLiteral("/omvomonitorserver/go.aspx"));
        const QString user = mLogin.getLogin();
        const QString password = mLogin.getPassword();
        // Measuring the file decodes all of it: that runs on the worker too.
        if (!mWaitPanel.run(tr("Uploading %1…").arg(path), [&] {
                HttpUpload upload;
                upload.initWithURL(url, userId, path,
                                   GetMp3FileDuration(QFile::encodeName(path).constData()));
                upload.setCredentials(user, password);
                reply = upload.uploadFileInternal();
            }))
            return false;
    }
    // The alert titles of the server operations are the same in every language.
    if (HttpClient::isErrorReply(reply)) {
        mDialogs.alert(QStringLiteral("Upload Error"), reply);
        return false;
    }
    recording.setUrl(host, userId, reply);
    if (showPreview && OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview) != 0)
        showBrowser(recording);
    return true;
}

bool RecordingSharing::deleteUploadFile(const OmvoRecordingPtr &recording)
{
    if (const auto address = recordAddress(*recording, "del_rec")) {
        // Only the account's own server learns its password.
        const bool sameServer = recording->furl() == mLogin.getServer();
        const QString user = sameServer ? mLogin.getLogin() : QString();
        const QString password = sameServer ? mLogin.getPassword() : QString();
        QString reply;
        bool ok = false;
        if (!mWaitPanel.run(tr("Removing %1 from the server…").arg(recording->fpath()), [&] {
                ok = HttpClient::sendGetRequest(*address, reply, false, user, password);
            }))
            return false;
        if (!ok) {
            mDialogs.alert(QStringLiteral("Delete Upload Error"), reply);
            return false;
        }
    } else {
        Log::info(QStringLiteral("The link of %1 names no record: nothing to remove on the server")
                      .arg(recording->fpath()));
    }
    if (recording->fdate())
        recording->clearLink();
    else
        mRecordings.removeRecording(recording.get());
    return true;
}

bool RecordingSharing::extractRecTitle(OmvoRecording &recording)
{
    const auto address = recordAddress(recording, "gettitle_rec");
    if (!address)
        return false;
    QString reply;
    bool ok = false;
    if (!mWaitPanel.run(tr("Fetching the title of %1…").arg(recording.fpath()),
                        [&] { ok = HttpClient::sendGetRequest(*address, reply, true); }) ||
        !ok)
        return false;
    recording.setTitle(reply);
    return true;
}

void RecordingSharing::showBrowser(OmvoRecording &recording)
{
    const QString address = recordingPageAddress(recording);
    if (address.isEmpty()) {
        Log::warning(QStringLiteral("The link of %1 names no record: no page to show")
                         .arg(recording.fpath()));
        return;
    }
    if (!mPreview) {
        Log::warning(QStringLiteral("No preview window: %1 is not shown").arg(address));
        return;
    }
    mPreview(recording.flink().value_or(QString()), address,
             [this, path = recording.fpath()](bool loaded) {
                 if (!loaded)
                     return;
                 if (const OmvoRecordingPtr listed = mRecordings.containFile(path, nullptr))
                     extractRecTitle(*listed);
             });
}

QString RecordingSharing::recordingPageAddress(const OmvoRecording &recording)
{
    const QString link = recording.flink().value_or(QString());
    const qsizetype start = link.indexOf(QLatin1String("id="));
    if (start < 0)
        return QString();
    return ServerAddress::make(
        recording.furl().value_or(QString()),
        QStringLiteral("/profile.aspx?i=1&mode=re&%1&%2")
            .arg(link.mid(start),
                 OmvoLoginController::profileCodes(recording.fUID().value_or(QString()))));
}

std::optional<QString> RecordingSharing::recordAddress(const OmvoRecording &recording,
                                                       const char *mode)
{
    std::int32_t recId = 0;
    std::int32_t recCode = 0;
    if (!ExtractRecIDRecCodeFromLink(recording.flink().value_or(QString()).toStdString(), recId,
                                     recCode))
        return std::nullopt;
    return ServerAddress::make(
        recording.furl().value_or(QString()),
        QStringLiteral("/omvomonitorserver/go.aspx?mode=%1&recid=%2&reccode=%3")
            .arg(QLatin1String(mode))
            .arg(recId)
            .arg(recCode));
}
