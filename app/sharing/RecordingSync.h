#pragma once

#include "OmvoSyncRec.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Dialogs;
class OmvoRecordingsManager;
class RecordingSharing;
class WaitPanel;

// The synchronisation of the uploaded recordings with their copies on the server, without
// windows: the list of recordings whose two sides differ, the choice of each row's action, the
// actions carried out, and the short path that offers to restore recordings whose local files
// have gone. Main thread; the server requests run behind the wait panel, and nothing waits for
// them. Saving the recordings list is left to the caller.
class RecordingSync
{
    Q_DECLARE_TR_FUNCTIONS(RecordingSync)

public:
    RecordingSync(OmvoRecordingsManager &recordings, RecordingSharing &sharing, Dialogs &dialogs,
                  WaitPanel &waitPanel);

    // What an operation reports once it has ended, on the main thread. It never runs once the
    // sync has gone; with the command line's panel, it runs before the operation returns.
    using Done = std::function<void(bool ok)>;

    // Asks the server for the title of every uploaded recording (storing the titles it gets)
    // and lists those whose two sides differ, in list order, and those whose server could not
    // be asked (Unchecked, without an action, with the reason). False when the user cancelled;
    // the list is then empty.
    void createSyncList(Done done);
    const OmvoSyncList &syncList() const { return mSyncList; }
    OmvoSyncList &syncList() { return mSyncList; }

    // A click on column 0 ("Local"), 1 ("Server") or 2 ("Delete") of a row: the row's new
    // action. True when it changed.
    static bool clickColumn(OmvoSyncRec &row, int column);

    // Carries out the rows' actions, each once the one before has ended: downloads, uploads,
    // server removals, then local removals. False when a download or an upload failed (the
    // ones after it are not tried).
    void doSync(Done done);

    // Downloads the server copy of rec to its path. True on success, and for a link that names
    // no record; false, with the "Download Error" alert unless cancelled, on failure. The copy
    // is written beside the path and put in place only when whole and when no file has appeared
    // there meanwhile, so a failure never leaves a partial file and never replaces one.
    void downloadRec(const OmvoRecordingPtr &rec, Done done);

    // Offers to download the server copies of the recordings whose local file is missing, then
    // to drop those that could not be restored; `done` (if any) once the user has answered all.
    void processLocalMissingFiles(std::function<void()> done = {});

private:
    struct Run;
    void nextServerAction(const std::shared_ptr<Run> &run);
    void localActions(const OmvoSyncList &rows);
    void download(const OmvoRecordingPtr &rec, const QString &source, const Done &done);
    // The "Download Error" alert, whose closing ends the download with a failure.
    void fail(const QString &message, const Done &done);
    void downloadMissing(qsizetype below, const std::function<void()> &done);
    void offerToDropMissing(const std::function<void()> &done);
    void trashAndDrop(const OmvoRecordingPtr &rec);

    OmvoRecordingsManager &mRecordings;
    RecordingSharing &mSharing;
    Dialogs &mDialogs;
    WaitPanel &mWaitPanel;
    OmvoSyncList mSyncList;
    // The waits' and questions' answers come to it; gone with the sync.
    QObject mContext;
};
