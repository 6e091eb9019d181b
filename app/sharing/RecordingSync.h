#pragma once

#include "OmvoSyncRec.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

class Dialogs;
class OmvoRecordingsManager;
class RecordingSharing;
class WaitPanel;

// The synchronisation of the uploaded recordings with their copies on the server, without
// windows: the list of recordings whose two sides differ, the choice of each row's action, the
// actions carried out, and the short path that offers to restore recordings whose local files
// have gone. Main thread; the server requests run behind the wait panel. Saving the recordings
// list is left to the caller.
class RecordingSync
{
    Q_DECLARE_TR_FUNCTIONS(RecordingSync)

public:
    RecordingSync(OmvoRecordingsManager &recordings, RecordingSharing &sharing, Dialogs &dialogs,
                  WaitPanel &waitPanel);

    // Asks the server for the title of every uploaded recording (storing the titles it gets)
    // and lists those whose two sides differ, in list order, and those whose server could not
    // be asked (Unchecked, without an action, with the reason). False when the user cancelled;
    // the list is then empty.
    bool createSyncList();
    const OmvoSyncList &syncList() const { return mSyncList; }
    OmvoSyncList &syncList() { return mSyncList; }

    // A click on column 0 ("Local"), 1 ("Server") or 2 ("Delete") of a row: the row's new
    // action. True when it changed.
    static bool clickColumn(OmvoSyncRec &row, int column);

    // Carries out the rows' actions: downloads, uploads, server removals, then local removals.
    // False when a download or an upload failed (the ones after it are not tried).
    bool doSync();

    // Downloads the server copy of rec to its path. True on success, and for a link that names
    // no record; false, with the "Download Error" alert unless cancelled, on failure. The copy
    // is written beside the path and put in place only when whole and when no file has appeared
    // there meanwhile, so a failure never leaves a partial file and never replaces one.
    bool downloadRec(OmvoRecording &rec);

    // Offers to download the server copies of the recordings whose local file is missing, then
    // to drop those that could not be restored.
    void processLocalMissingFiles();

private:
    void offerToDropMissing();
    void trashAndDrop(const OmvoRecordingPtr &rec);

    OmvoRecordingsManager &mRecordings;
    RecordingSharing &mSharing;
    Dialogs &mDialogs;
    WaitPanel &mWaitPanel;
    OmvoSyncList mSyncList;
    // The questions' answers come to it; gone with the sync.
    QObject mContext;
};
