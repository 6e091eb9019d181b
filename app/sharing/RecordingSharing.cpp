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
#include "ServerGet.h"
#include "WaitPanel.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <memory>

RecordingSharing::RecordingSharing(OmvoRecordingsManager &recordings, OmvoLoginController &login,
                                   Dialogs &dialogs, WaitPanel &waitPanel)
    : mRecordings(recordings), mLogin(login), mDialogs(dialogs), mWaitPanel(waitPanel)
{
}

void RecordingSharing::uploadFile(const OmvoRecordingPtr &recording, bool showPreview, Done done)
{
    if (!done)
        done = [](bool) {};
    const QString path = recording->fpath();
    const QString userId = mLogin.getUserId().value_or(QString());
    const QString host = mLogin.getServer();
    if (!QFile::exists(path)) {
        uploaded(recording, host, userId,
                 QStringLiteral("Error: The file \"%1\" no longer exists.").arg(path), showPreview,
                 done);
        return;
    }
    const QString url = ServerAddress::make(host, QStringLiteral("/omvomonitorserver/go.aspx"));
    const QString user = mLogin.getLogin();
    const QString password = mLogin.getPassword();
    const auto reply = std::make_shared<QString>();
    // Measuring the file decodes all of it: that runs on the worker too.
    mWaitPanel.start(
        tr("Uploading %1…").arg(path),
        [reply, url, userId, path, user, password] {
            HttpUpload upload;
            upload.initWithURL(url, userId, path,
                               GetMp3FileDuration(QFile::encodeName(path).constData()));
            upload.setCredentials(user, password);
            *reply = upload.uploadFileInternal();
        },
        &mContext,
        [this, recording, host, userId, reply, showPreview, done](bool finished) {
            if (!finished) {
                done(false);
                return;
            }
            uploaded(recording, host, userId, *reply, showPreview, done);
        });
}

void RecordingSharing::uploaded(const OmvoRecordingPtr &recording, const QString &host,
                                const QString &userId, const QString &reply, bool showPreview,
                                const Done &done)
{
    // The alert titles of the server operations are the same in every language.
    if (HttpClient::isErrorReply(reply)) {
        fail(QStringLiteral("Upload Error"), reply, done);
        return;
    }
    recording->setUrl(host, userId, reply);
    if (showPreview && OmvoPrefs::getIntForKey(OmvoPrefs::kDoPreview) != 0) {
        showBrowser(*recording, [done] { done(true); });
        return;
    }
    done(true);
}

void RecordingSharing::fail(const QString &title, const QString &message, const Done &done)
{
    mDialogs.alert(title, message, QString(), &mContext, [done] { done(false); });
}

void RecordingSharing::deleteUploadFile(const OmvoRecordingPtr &recording, Done done)
{
    if (!done)
        done = [](bool) {};
    const auto removed = [this, recording, done] {
        if (recording->fdate())
            recording->clearLink();
        else
            mRecordings.removeRecording(recording.get());
        done(true);
    };
    const auto address = recordAddress(*recording, "del_rec");
    if (!address) {
        Log::info(QStringLiteral("The link of %1 names no record: nothing to remove on the server")
                      .arg(recording->fpath()));
        removed();
        return;
    }
    // Only the account's own server learns its password.
    const bool sameServer = recording->furl() == mLogin.getServer();
    ServerGet::Request request{*address};
    if (sameServer) {
        request.user = mLogin.getLogin();
        request.password = mLogin.getPassword();
    }
    ServerGet::start(mWaitPanel, tr("Removing %1 from the server…").arg(recording->fpath()),
                     std::move(request), &mContext,
                     [this, removed, done](const ServerGet::Outcome &outcome) {
                         if (!outcome.finished)
                             done(false);
                         else if (!outcome.ok)
                             fail(QStringLiteral("Delete Upload Error"), outcome.reply, done);
                         else
                             removed();
                     });
}

void RecordingSharing::extractRecTitle(const OmvoRecordingPtr &recording, Done done)
{
    if (!done)
        done = [](bool) {};
    const auto address = recordAddress(*recording, "gettitle_rec");
    if (!address) {
        done(false);
        return;
    }
    ServerGet::start(mWaitPanel, tr("Fetching the title of %1…").arg(recording->fpath()),
                     {*address, true}, &mContext,
                     [recording, done](const ServerGet::Outcome &outcome) {
                         if (!outcome.finished || !outcome.ok) {
                             done(false);
                             return;
                         }
                         recording->setTitle(outcome.reply);
                         done(true);
                     });
}

void RecordingSharing::showBrowser(OmvoRecording &recording, std::function<void()> closed)
{
    if (!closed)
        closed = [] {};
    const QString address = recordingPageAddress(recording);
    if (address.isEmpty()) {
        Log::warning(QStringLiteral("The link of %1 names no record: no page to show")
                         .arg(recording.fpath()));
        closed();
        return;
    }
    if (!mPreview) {
        Log::warning(QStringLiteral("No preview window: %1 is not shown").arg(address));
        closed();
        return;
    }
    // The window may close after the sharing has gone.
    const QPointer<QObject> alive(&mContext);
    mPreview(recording.flink().value_or(QString()), address,
             [this, alive, path = recording.fpath(), closed](bool loaded) {
                 if (!alive)
                     return;
                 const OmvoRecordingPtr listed =
                     loaded ? mRecordings.containFile(path, nullptr) : nullptr;
                 if (!listed) {
                     closed();
                     return;
                 }
                 extractRecTitle(listed, [closed](bool) { closed(); });
             });
}

QString RecordingSharing::recordingPageAddress(const OmvoRecording &recording)
{
    const QString link = recording.flink().value_or(QString());
    // Keeps everything from the first "id=" on: a link ending in "?id=5&c=7" gives
    // "/profile.aspx?i=1&mode=re&id=5&c=7&" followed by the profile codes.
    const qsizetype start = link.indexOf(QLatin1String("id="));
    if (start < 0)
        return QString();
    // Both texts go into one arg call on purpose: with chained calls, a percent escape such as
    // "%20" in the link would be taken for a place marker.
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
    // With mode "del_rec", id 12 and code 34, the path becomes
    // "/omvomonitorserver/go.aspx?mode=del_rec&recid=12&reccode=34".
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
