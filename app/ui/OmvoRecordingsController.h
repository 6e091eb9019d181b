#pragma once

#include "OmvoAbstractController.h"
#include "OmvoRecording.h"

#include <QStringList>

#include <functional>

class Dialogs;
class OmvoButton;
class OmvoRecordingsManager;
class QTableView;
class QWidget;
class RecordingsTableModel;

// The Recordings page: the catalogue in a table and the actions on the selected recordings.
// Also the shared delivery operations of a finished take: its name, its extension, attaching
// files to a new e-mail message and copying a link.
class OmvoRecordingsController : public OmvoAbstractController
{
    Q_OBJECT

public:
    // Builds the page's controls into `page`, which owns the controller, and shows the catalogue.
    OmvoRecordingsController(QWidget *page, OmvoRecordingsManager &catalogue, Dialogs &dialogs);
    ~OmvoRecordingsController() override;

    // The controller of the page, once the page exists.
    static OmvoRecordingsController *sharedInstance();

    // Whether an account is logged in (it has a user id); until one is, the server buttons
    // stay disabled.
    void setLoggedInQuery(std::function<bool()> loggedIn);

    static QString getOutputExtension();
    QString createOutputPath(int format) const;
    static int attachFiles(const QStringList &paths);
    static int attachFile(const QString &path) { return attachFiles({path}); }
    void copyLinkToPasteboard(const OmvoRecording &recording) const;
    static int openInQTPlayer(const QString &path);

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
    RecordingsTableModel *model() const { return mModel; }

private:
    void buildPage(QWidget *page);
    void awakeFromNib();
    QList<int> selectedRows() const;

    OmvoRecordingsManager &mCatalogue;
    Dialogs &mDialogs;
    RecordingsTableModel *mModel = nullptr;
    std::function<bool()> mLoggedIn = [] { return false; };
};
