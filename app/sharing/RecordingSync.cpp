#include "RecordingSync.h"

#include "DesktopServices.h"
#include "Dialogs.h"
#include "HttpClient.h"
#include "Log.h"
#include "OmvoRecordingsManager.h"
#include "RecordingSharing.h"
#include "WaitPanel.h"
#include "WorkCancel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <optional>
#include <vector>

namespace {

// An uploaded recording of the list and the address of its title request (none when its link
// names no record: such a recording counts as missing on the server), and the reply.
struct TitleRequest
{
    OmvoRecordingPtr rec;
    qsizetype index;
    std::optional<QString> address;
    std::optional<ServerReply> reply;

    // Only the server's own answer that it has no such record makes the copy missing; a
    // request that got no answer says nothing about it.
    bool onServer() const { return reply && reply->ok(); }
    bool checked() const
    {
        return !reply || reply->ok() || reply->kind == ServerReply::Kind::ServerError;
    }
};

// The partly downloaded file: removed when the download ends, unless renamed into place.
class PartFile
{
public:
    explicit PartFile(QString path) : mPath(std::move(path)) {}
    ~PartFile() { QFile::remove(mPath); }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

private:
    QString mPath;
};

} // namespace

RecordingSync::RecordingSync(OmvoRecordingsManager &recordings, RecordingSharing &sharing,
                             Dialogs &dialogs, WaitPanel &waitPanel)
    : mRecordings(recordings), mSharing(sharing), mDialogs(dialogs), mWaitPanel(waitPanel)
{
}

bool RecordingSync::createSyncList()
{
    mSyncList.clear();
    std::vector<TitleRequest> requests;
    for (qsizetype i = 0; i < mRecordings.size(); ++i) {
        const OmvoRecordingPtr rec = mRecordings.recordingAtIndex(i);
        if (rec->flink())
            requests.push_back({rec, i, RecordingSharing::recordAddress(*rec, "gettitle_rec"), {}});
    }
    if (requests.empty())
        return true;
    // One wait for every title: the worker sees only the addresses, never the recordings.
    const bool finished = mWaitPanel.run(tr("Comparing the recordings with the server…"), [&] {
        for (TitleRequest &request : requests) {
            if (WorkCancel::requested())
                return;
            if (request.address)
                request.reply = HttpClient::get(*request.address, true);
        }
    });
    if (!finished)
        return false;
    for (const TitleRequest &request : requests) {
        OmvoRecording &rec = *request.rec;
        const bool onServer = request.onServer();
        if (onServer)
            rec.setTitle(request.reply->text);
        const bool local = rec.fdate().has_value();
        if (onServer && local)
            continue;
        const int status = !request.checked() ? OmvoSyncRec::Unchecked
                           : onServer         ? OmvoSyncRec::ServerOnly
                           : local            ? OmvoSyncRec::LocalOnly
                                              : OmvoSyncRec::BothMissing;
        OmvoSyncRec row(request.rec, status, OmvoSyncRec::defaultAction(status), request.index);
        if (status == OmvoSyncRec::Unchecked) {
            Log::warning(QStringLiteral("%1 could not be compared with its server copy: %2")
                             .arg(rec.fpath(), request.reply->text));
            row.setUncheckedReason(request.reply->text);
        }
        mSyncList.append(row);
    }
    return true;
}

bool RecordingSync::clickColumn(OmvoSyncRec &row, int column)
{
    const int status = row.getStatus();
    const int action = row.getAction();
    int next = action;
    if (column == 0 && status == OmvoSyncRec::ServerOnly)
        next = action == OmvoSyncRec::Download ? OmvoSyncRec::Nothing : OmvoSyncRec::Download;
    else if (column == 1 && status == OmvoSyncRec::LocalOnly)
        next = action == OmvoSyncRec::Upload ? OmvoSyncRec::Nothing : OmvoSyncRec::Upload;
    else if (column == 2 && status == OmvoSyncRec::LocalOnly)
        next = action <= OmvoSyncRec::Download ? OmvoSyncRec::TrashAndDrop : OmvoSyncRec::Upload;
    else if (column == 2 && status == OmvoSyncRec::ServerOnly)
        next = action <= OmvoSyncRec::Download ? OmvoSyncRec::RemoveServer : OmvoSyncRec::Download;
    else if (column == 2 && status == OmvoSyncRec::BothMissing)
        next = action <= OmvoSyncRec::Download ? OmvoSyncRec::Drop : OmvoSyncRec::Nothing;
    if (next == action)
        return false;
    row.setAction(next);
    return true;
}

bool RecordingSync::doSync()
{
    // A copy: the rows keep their recordings alive whatever happens to the list meanwhile.
    const OmvoSyncList rows = mSyncList;
    for (const OmvoSyncRec &row : rows) {
        if (row.getAction() == OmvoSyncRec::Download && !downloadRec(*row.getRec()))
            return false;
    }
    for (const OmvoSyncRec &row : rows) {
        if (row.getAction() == OmvoSyncRec::Upload && !mSharing.uploadFile(*row.getRec(), false))
            return false;
    }
    // A failed removal stops the removals but not the local ones.
    for (const OmvoSyncRec &row : rows) {
        if (row.getAction() == OmvoSyncRec::RemoveServer &&
            !mSharing.deleteUploadFile(row.getRec()))
            break;
    }
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (row->getAction() == OmvoSyncRec::TrashAndDrop)
            trashAndDrop(row->getRec());
        else if (row->getAction() == OmvoSyncRec::Drop)
            mRecordings.removeRecording(row->getRec().get());
    }
    return true;
}

bool RecordingSync::downloadRec(OmvoRecording &rec)
{
    const auto address = RecordingSharing::recordAddress(rec, "getpath_rec");
    if (!address) {
        rec.reloadFileAttr();
        return true;
    }
    const QString path = rec.fpath();
    QString reply;
    bool ok = false;
    if (!mWaitPanel.run(tr("Downloading %1…").arg(path),
                        [&] { ok = HttpClient::sendGetRequest(*address, reply, false); }))
        return false;
    // The alert titles of the server operations are the same in every language.
    const QString title = QStringLiteral("Download Error");
    if (!ok) {
        if (HttpClient::isErrorReply(reply))
            mDialogs.alert(title, reply);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        mDialogs.alert(title, QStringLiteral("Directory %1 does not exists").arg(folder));
        return false;
    }
    // Hidden beside the recording, on the same file system, so that the rename is atomic.
    QString partPath;
    {
        QTemporaryFile reserve(folder +
                               QStringLiteral("/.%1.XXXXXX.part").arg(QFileInfo(path).fileName()));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            mDialogs.alert(title, QStringLiteral("Error: File opening failed."));
            return false;
        }
        partPath = reserve.fileName();
    }
    const PartFile part(partPath);
    QString response;
    if (!mWaitPanel.run(tr("Downloading %1…").arg(path),
                        [&] { ok = HttpClient::downloadFile(reply, response, partPath); }))
        return false;
    if (!ok) {
        if (HttpClient::isErrorReply(response))
            mDialogs.alert(title, response);
        return false;
    }
    // Never replaces a file that appeared at the path during the download: that one is the
    // recording's file now, and the copy is dropped.
    if (!QFile::rename(partPath, path)) {
        if (!QFileInfo::exists(path)) {
            mDialogs.alert(
                title, QStringLiteral("Error: The file \"%1\" could not be written.").arg(path));
            return false;
        }
        Log::info(
            QStringLiteral("%1 appeared during its download: the download is dropped").arg(path));
    }
    rec.reloadFileAttr();
    return true;
}

void RecordingSync::processLocalMissingFiles()
{
    mSyncList.clear();
    for (qsizetype i = 0; i < mRecordings.size(); ++i) {
        const OmvoRecordingPtr rec = mRecordings.recordingAtIndex(i);
        if (rec->flink() && !rec->fdate())
            mSyncList.append(OmvoSyncRec(rec, OmvoSyncRec::ServerOnly, OmvoSyncRec::Download, i));
    }
    if (mSyncList.isEmpty())
        return;
    mDialogs.question(
        tr("Error"),
        tr("Some of the selected files are missing. You can try to recover them by "
           "downloading their copies from the server, if they can be found there. Would you "
           "like to download the missing records from the server now?"),
        tr("Yes"), tr("No"), &mContext, [this](bool yes) {
            if (yes) {
                for (qsizetype i = mSyncList.size() - 1; i >= 0; --i) {
                    if (downloadRec(*mSyncList.at(i).getRec()))
                        mSyncList.removeAt(i);
                }
            }
            offerToDropMissing();
        });
}

void RecordingSync::offerToDropMissing()
{
    if (mSyncList.isEmpty())
        return;
    QString list;
    for (const OmvoSyncRec &row : std::as_const(mSyncList))
        list += row.getRec()->fpath() + QLatin1Char('\n');
    const QString message =
        QStringLiteral("%1\n%2%3")
            .arg(tr("The following files:"), list,
                 tr("are missing. Remove the missing files from the Recordings Manager."));
    mDialogs.question(tr("Error"), message, tr("Yes"), tr("No"), &mContext, [this](bool yes) {
        if (!yes)
            return;
        for (qsizetype i = mSyncList.size() - 1; i >= 0; --i)
            trashAndDrop(mSyncList.at(i).getRec());
    });
}

void RecordingSync::trashAndDrop(const OmvoRecordingPtr &rec)
{
    const QString path = rec->fpath();
    QString error;
    if (QFileInfo::exists(path) && !DesktopServices::moveToTrash(path, &error)) {
        // Dropped from the list, the file would only come back with the next refresh.
        Log::warning(QStringLiteral("%1 stays in the list: it could not be moved to the trash: %2")
                         .arg(path, error));
        return;
    }
    mRecordings.removeRecording(rec.get());
}
