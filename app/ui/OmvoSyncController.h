#pragma once

#include "ModalMoment.h"
#include "OmvoAbstractController.h"
#include "RecordingSync.h"

#include <functional>
#include <optional>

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

    // Builds the list, then shows the dialog, and returns at once; `finished` tells how it
    // ended: OK (1) or Cancel (0, also when the list was not built). While it is shown it stays
    // above other windows, except while its own alert is shown.
    void open();
    // Carries out the choices; done hears false when a download or an upload failed.
    void doSync(RecordingSync::Done done) { mSync.doSync(std::move(done)); }
    void processLocalMissingFiles(std::function<void()> done)
    {
        mSync.processLocalMissingFiles(std::move(done));
    }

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

signals:
    // The dialog has closed with OK (1) or Cancel (0).
    void finished(int code);

private:
    // The server copy's page in the desktop's browser, when its link is a web address.
    static void openServerCopy(const OmvoRecording &recording);
    void buildWindow();
    void initializeWidgets();
    void show();
    void closed(int code);
    void setOnTop(bool onTop);

    Dialogs &mDialogs;
    RecordingSync mSync;
    SyncTableModel *mModel = nullptr;
    // While the dialog is shown.
    std::optional<ModalMoment> mMoment;
};
