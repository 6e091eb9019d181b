#include "RecordingSync.h"

#include "DesktopServices.h"
#include "Dialogs.h"
#include "HttpClient.h"
#include "Log.h"
#include "OmvoRecordingsManager.h"
#include "RecordingSharing.h"
#include "ServerGet.h"
#include "WaitPanel.h"
#include "WorkCancel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>

#include <iterator>
#include <optional>
#include <vector>

namespace {

// An uploaded recording of the list, and where it stands in it.
struct TitleRequest
{
    OmvoRecordingPtr rec;
    qsizetype index;
};

// The address of a recording's title request (none when its link names no record: such a
// recording counts as missing on the server), and the reply: all that the worker sees.
struct TitleAnswer
{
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

// The row of a recording whose two sides differ, with the title stored when the server has one.
std::optional<OmvoSyncRec> differingRow(const TitleRequest &request, const TitleAnswer &answer)
{
    OmvoRecording &rec = *request.rec;
    const bool onServer = answer.onServer();
    if (onServer)
        rec.setTitle(answer.reply->text);
    const bool local = rec.fdate().has_value();
    if (onServer && local)
        return std::nullopt;
    const int status = !answer.checked() ? OmvoSyncRec::Unchecked
                       : onServer        ? OmvoSyncRec::ServerOnly
                       : local           ? OmvoSyncRec::LocalOnly
                                         : OmvoSyncRec::BothMissing;
    OmvoSyncRec row(request.rec, status, OmvoSyncRec::defaultAction(status), request.index);
    if (status == OmvoSyncRec::Unchecked) {
        Log::warning(QStringLiteral("%1 could not be compared with its server copy: %2")
                         .arg(rec.fpath(), answer.reply->text));
        row.setUncheckedReason(answer.reply->text);
    }
    return row;
}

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

// The rows of a doSync, and how far it has come.
struct RecordingSync::Run
{
    // A copy: the rows keep their recordings alive whatever happens to the list meanwhile.
    OmvoSyncList rows;
    Done done;
    std::size_t phase = 0;
    qsizetype next = 0;
};

void RecordingSync::createSyncList(Done done)
{
    mSyncList.clear();
    std::vector<TitleRequest> requests;
    const auto answers = std::make_shared<std::vector<TitleAnswer>>();
    for (qsizetype i = 0; i < mRecordings.size(); ++i) {
        const OmvoRecordingPtr rec = mRecordings.recordingAtIndex(i);
        if (rec->flink()) {
            requests.push_back({rec, i});
            answers->push_back({RecordingSharing::recordAddress(*rec, "gettitle_rec"), {}});
        }
    }
    if (requests.empty()) {
        done(true);
        return;
    }
    // One wait for every title: the worker sees only the addresses, never the recordings.
    mWaitPanel.start(
        tr("Comparing the recordings with the server…"),
        [answers] {
            for (TitleAnswer &answer : *answers) {
                if (WorkCancel::requested())
                    return;
                if (answer.address)
                    answer.reply = HttpClient::get(*answer.address, true);
            }
        },
        &mContext,
        [this, requests = std::move(requests), answers, done](bool finished) {
            if (!finished) {
                done(false);
                return;
            }
            for (std::size_t i = 0; i < requests.size(); ++i) {
                if (const auto row = differingRow(requests[i], answers->at(i)))
                    mSyncList.append(*row);
            }
            done(true);
        });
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

void RecordingSync::doSync(Done done)
{
    auto run = std::make_shared<Run>();
    run->rows = mSyncList;
    run->done = std::move(done);
    nextServerAction(run);
}

void RecordingSync::nextServerAction(const std::shared_ptr<Run> &run)
{
    static constexpr int kPhases[] = {OmvoSyncRec::Download, OmvoSyncRec::Upload,
                                      OmvoSyncRec::RemoveServer};
    while (run->phase < std::size(kPhases)) {
        const int action = kPhases[run->phase];
        while (run->next < run->rows.size() && run->rows.at(run->next).getAction() != action)
            ++run->next;
        if (run->next == run->rows.size()) {
            ++run->phase;
            run->next = 0;
            continue;
        }
        const OmvoRecordingPtr rec = run->rows.at(run->next++).getRec();
        // The sharing's answers may come after the sync has gone.
        const QPointer<QObject> alive(&mContext);
        const Done ended = [this, alive, run, action](bool ok) {
            if (!alive)
                return;
            if (!ok) {
                if (action != OmvoSyncRec::RemoveServer) {
                    run->done(false);
                    return;
                }
                // A failed removal stops the removals but not the local ones.
                run->phase = std::size(kPhases);
            }
            nextServerAction(run);
        };
        if (action == OmvoSyncRec::Download)
            downloadRec(rec, ended);
        else if (action == OmvoSyncRec::Upload)
            mSharing.uploadFile(rec, false, ended);
        else
            mSharing.deleteUploadFile(rec, ended);
        return;
    }
    localActions(run->rows);
    run->done(true);
}

void RecordingSync::localActions(const OmvoSyncList &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (row->getAction() == OmvoSyncRec::TrashAndDrop)
            trashAndDrop(row->getRec());
        else if (row->getAction() == OmvoSyncRec::Drop)
            mRecordings.removeRecording(row->getRec().get());
    }
}

void RecordingSync::downloadRec(const OmvoRecordingPtr &rec, Done done)
{
    const auto address = RecordingSharing::recordAddress(*rec, "getpath_rec");
    if (!address) {
        rec->reloadFileAttr();
        done(true);
        return;
    }
    ServerGet::start(mWaitPanel, tr("Downloading %1…").arg(rec->fpath()), {*address}, &mContext,
                     [this, rec, done](const ServerGet::Outcome &outcome) {
                         if (!outcome.finished) {
                             done(false);
                         } else if (!outcome.ok) {
                             if (HttpClient::isErrorReply(outcome.reply))
                                 fail(outcome.reply, done);
                             else
                                 done(false);
                         } else {
                             download(rec, outcome.reply, done);
                         }
                     });
}

void RecordingSync::fail(const QString &message, const Done &done)
{
    // The alert titles of the server operations are the same in every language.
    mDialogs.alert(QStringLiteral("Download Error"), message, QString(), &mContext,
                   [done] { done(false); });
}

void RecordingSync::download(const OmvoRecordingPtr &rec, const QString &source, const Done &done)
{
    const QString path = rec->fpath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        fail(QStringLiteral("Directory %1 does not exists").arg(folder), done);
        return;
    }
    // Hidden beside the recording, on the same file system, so that the rename is atomic.
    QString partPath;
    {
        QTemporaryFile reserve(folder +
                               QStringLiteral("/.%1.XXXXXX.part").arg(QFileInfo(path).fileName()));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            fail(QStringLiteral("Error: File opening failed."), done);
            return;
        }
        partPath = reserve.fileName();
    }
    // Shared with the work, which may still write to it after a cancel.
    const auto part = std::make_shared<const PartFile>(partPath);
    struct Outcome
    {
        bool ok = false;
        QString response;
    };
    const auto outcome = std::make_shared<Outcome>();
    mWaitPanel.start(
        tr("Downloading %1…").arg(path),
        [outcome, part, source, partPath] {
            outcome->ok = HttpClient::downloadFile(source, outcome->response, partPath);
        },
        &mContext,
        [this, rec, path, outcome, part, partPath, done](bool finished) {
            if (!finished) {
                done(false);
                return;
            }
            if (!outcome->ok) {
                if (HttpClient::isErrorReply(outcome->response))
                    fail(outcome->response, done);
                else
                    done(false);
                return;
            }
            // Never replaces a file that appeared at the path during the download: that one
            // is the recording's file now, and the copy is dropped.
            if (!QFile::rename(partPath, path)) {
                if (!QFileInfo::exists(path)) {
                    fail(QStringLiteral("Error: The file \"%1\" could not be written.").arg(path),
                         done);
                    return;
                }
                Log::info(QStringLiteral("%1 appeared during its download: the download is "
                                         "dropped")
                              .arg(path));
            }
            rec->reloadFileAttr();
            done(true);
        });
}

void RecordingSync::processLocalMissingFiles(std::function<void()> done)
{
    if (!done)
        done = [] {};
    mSyncList.clear();
    for (qsizetype i = 0; i < mRecordings.size(); ++i) {
        const OmvoRecordingPtr rec = mRecordings.recordingAtIndex(i);
        if (rec->flink() && !rec->fdate())
            mSyncList.append(OmvoSyncRec(rec, OmvoSyncRec::ServerOnly, OmvoSyncRec::Download, i));
    }
    if (mSyncList.isEmpty()) {
        done();
        return;
    }
    mDialogs.question(
        tr("Error"),
        tr("Some of the selected files are missing. You can try to recover them by "
           "downloading their copies from the server, if they can be found there. Would you "
           "like to download the missing records from the server now?"),
        tr("Yes"), tr("No"), &mContext, [this, done](bool yes) {
            if (yes)
                downloadMissing(mSyncList.size(), done);
            else
                offerToDropMissing(done);
        });
}

void RecordingSync::downloadMissing(qsizetype below, const std::function<void()> &done)
{
    // From the last row up, so that a restored row's removal leaves the others in place.
    if (below == 0) {
        offerToDropMissing(done);
        return;
    }
    const qsizetype i = below - 1;
    downloadRec(mSyncList.at(i).getRec(), [this, i, done](bool restored) {
        if (restored)
            mSyncList.removeAt(i);
        downloadMissing(i, done);
    });
}

void RecordingSync::offerToDropMissing(const std::function<void()> &done)
{
    if (mSyncList.isEmpty()) {
        done();
        return;
    }
    QString list;
    for (const OmvoSyncRec &row : std::as_const(mSyncList))
        list += row.getRec()->fpath() + QLatin1Char('\n');
    const QString message =
        QStringLiteral("%1\n%2%3")
            .arg(tr("The following files:"), list,
                 tr("are missing. Remove the missing files from the Recordings Manager."));
    mDialogs.question(tr("Error"), message, tr("Yes"), tr("No"), &mContext, [this, done](bool yes) {
        if (yes) {
            for (qsizetype i = mSyncList.size() - 1; i >= 0; --i)
                trashAndDrop(mSyncList.at(i).getRec());
        }
        done();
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
