#pragma once

#include "OmvoAbstractController.h"
#include "RecordingSync.h"

class OmvoButton;
class OmvoRecordingsManager;
class QDialog;
class QModelIndex;
class QTableView;
class QWidget;
class RecordingSharing;
class SyncTableModel;

// The synchronisation dialog: every uploaded recording whose local file or server copy is
// missing, one row each, where the user picks what to do with a click on the "Local", "Server"
// or "Delete" column; OK carries the choices out. Also the short path of the Recordings page
// that offers to restore missing local files. The logic is RecordingSync's.
class OmvoSyncController : public OmvoAbstractController
{
    Q_OBJECT

public:
    // The dialog is a window of its own above parentWindow's window.
    OmvoSyncController(QWidget *parentWindow, OmvoRecordingsManager &recordings,
                       RecordingSharing &sharing);
    ~OmvoSyncController() override;

    // Builds the list and shows the dialog until OK (1) or Cancel (0). While it is shown it
    // stays above other windows, except while its own alert is shown.
    int runModal();
    // Carries out the choices; false when a download or an upload failed.
    bool doSync() { return mSync.doSync(); }
    void processLocalMissingFiles() { mSync.processLocalMissingFiles(); }

    // Table actions: a click changes the row's action; a double click opens the recording.
    void doClick(const QModelIndex &index);
    void doDblClick(const QModelIndex &index);
    void okPressed();
    void cancelPressed();

    const OmvoSyncList &syncList() const { return mSync.syncList(); }

    // Outlets.
    OmvoButton *buttonCancel = nullptr;
    OmvoButton *buttonOK = nullptr;
    QTableView *table = nullptr;
    QDialog *window = nullptr;
    QWidget *parentWindow = nullptr;

private:
    // The server copy's page in the desktop's browser, when its link is a web address.
    static void openServerCopy(const OmvoRecording &recording);
    void buildWindow();
    void initializeWidgets();
    void setOnTop(bool onTop);

    Dialogs &mDialogs;
    RecordingSync mSync;
    SyncTableModel *mModel = nullptr;
};
