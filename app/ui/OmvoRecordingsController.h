#pragma once

#include "OmvoAbstractController.h"
#include "OmvoRecording.h"
#include "RecordingSharing.h"

#include <QStringList>

#include <functional>

class OmvoButton;
class OmvoRecordingsManager;
class OmvoSyncController;
class QTableView;
class QWidget;
class RecordingDelivery;
class RecordingsTableModel;

// The Recordings page: the recordings list in a table and the actions on the selected recordings.
// The delivery operations themselves (a new take's name and extension, attaching to a new
// e-mail message, the link, the player, the trash) are RecordingDelivery's, the server ones
// (upload, removal, title, the recording's page) RecordingSharing's; the page's operations of
// the same names hand over to them.
class OmvoRecordingsController : public OmvoAbstractController
{
    Q_OBJECT

public:
    // Builds the page's controls into `page`, which owns the controller, and shows the
    // delivery's recordings list.
    OmvoRecordingsController(QWidget *page, RecordingDelivery &delivery, RecordingSharing &sharing);
    ~OmvoRecordingsController() override;

    // The controller of the page, once the page exists.
    static OmvoRecordingsController *sharedInstance();

    // Whether an account is logged in (it has a user id); until one is, the server buttons
    // stay disabled. The sharing's login state unless set.
    void setLoggedInQuery(std::function<bool()> loggedIn);

    static QString getOutputExtension();
    QString createOutputPath(int format) const;
    static int attachFiles(const QStringList &paths);
    static int attachFile(const QString &path);
    void copyLinkToClipboard(const OmvoRecording &recording) const;
    static int openInMediaPlayer(const QString &path);

    void refreshRecordingsList();
    void processMissing();
    void updateButtonStatus();
    QStringList getSelectedFiles() const;
    QList<OmvoRecordingPtr> getSelectedRecordings() const;

    // Actions of the page.
    void attachSelectedFiles();
    void deleteSelectedFiles();
    void copyLink();
    void refreshFiles() { refreshRecordingsList(); }
    void syncFiles();
    void uploadSelectedFiles();
    void deleteUploadSelectedFiles();
    void editPressed();
    // The server operations on one recording: each returns at once and reports its end.
    void uploadFile(const OmvoRecordingPtr &recording, bool showPreview,
                    RecordingSharing::Done done);
    void deleteUploadFile(const OmvoRecordingPtr &recording, RecordingSharing::Done done);
    void extractRecTitle(const OmvoRecordingPtr &recording, RecordingSharing::Done done);
    void showBrowser(OmvoRecording &recording, std::function<void()> closed);
    void doDblClick();

    // Outlets.
    OmvoButton *buttonAttachSelectedFiles = nullptr;
    OmvoButton *buttonCopyLink = nullptr;
    OmvoButton *buttonDeleteSelectedFiles = nullptr;
    OmvoButton *buttonDeleteUploadFiles = nullptr;
    OmvoButton *buttonRefresh = nullptr;
    OmvoButton *buttonSync = nullptr;
    OmvoButton *buttonEdit = nullptr;
    OmvoButton *buttonUploadSelectedFiles = nullptr;
    QTableView *tableRecordedFiles = nullptr;
    OmvoSyncController *syncController = nullptr;
    RecordingsTableModel *model() const { return mModel; }

signals:
    // A server operation or a synchronisation of the page has ended, its alerts closed: the
    // recordings list is saved and shown again.
    void listSaved();

private:
    void buildPage(QWidget *page);
    void initializeWidgets();
    QList<int> selectedRows() const;
    // The synchronisation dialog has closed with code.
    void syncChosen(int code);
    // Saves the recordings list, shows it again and recomputes the buttons, then listSaved:
    // after every server operation, whatever its result.
    void saveAndRedisplay();
    // saveAndRedisplay for the end of a server operation.
    std::function<void()> saveAtTheEnd();

    RecordingDelivery &mDelivery;
    RecordingSharing &mSharing;
    OmvoRecordingsManager &mRecordings;
    RecordingsTableModel *mModel = nullptr;
    std::function<bool()> mLoggedIn;
};
