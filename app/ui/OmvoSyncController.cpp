/*
 * Runs the synchronisation dialog: it has the list of differences with the server made, shows it,
 * lets clicks change what will be done with each row, and reports how the dialog ended. The path
 * is open, show, closed, then the finished signal with 0 for Cancel or a failed listing and 1 for
 * OK. The synchronisation itself is not started here; the receiver of finished decides on it. A
 * double-click on a row missing on both sides closes the dialog for an alert and then shows it
 * again, without a finished in between.
 */
#include "OmvoSyncController.h"

#include "DesktopServices.h"
#include "Dialogs.h"
#include "Log.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoRecordingsController.h"
#include "RecordingSharing.h"
#include "ScaledImageDelegate.h"
#include "ServerAddress.h"
#include "SyncTableModel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// What the dialog ends with when a both-missing row was double-clicked: its alert follows.
constexpr int kBothMissing = 2;

} // namespace

// The dialogs and the wait panel are those of the sharing, which therefore has to outlive this
// controller.
OmvoSyncController::OmvoSyncController(QWidget *parent, OmvoRecordingsManager &recordings,
                                       RecordingSharing &sharing)
    : OmvoAbstractController(parent), parentWindow(parent), mDialogs(sharing.dialogs()),
      mSync(recordings, sharing, sharing.dialogs(), sharing.waitPanel())
{
    buildWindow();
    initializeWidgets();
}

OmvoSyncController::~OmvoSyncController()
{
    // Runs before the QObject base deletes the controller's children, so the table goes while its
    // model, a child of the controller, still exists.
    delete window;
}

void OmvoSyncController::buildWindow()
{
    // Parentless: a top-level window of its own that the page does not lay out; deleted with
    // the controller.
    window = new QDialog;
    window->setWindowTitle(tr("Synchronise with the server"));
    window->setWindowModality(Qt::ApplicationModal);
    table = new QTableView(window);
    // The model is set up once for the list; later changes of the list reach the table through
    // reload.
    mModel = new SyncTableModel(mSync.syncList(), this);
    table->setModel(mModel);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int column : {SyncTableModel::Local, SyncTableModel::Server, SyncTableModel::Delete})
        table->setColumnWidth(column, 48);
    table->setColumnWidth(SyncTableModel::File, 200);
    table->setColumnWidth(SyncTableModel::Title, 160);

    auto *hint = new QLabel(tr("Click an arrow to download or upload a recording again, the "
                               "Delete column to remove it; double-click a file to open it."),
                            window);
    hint->setWordWrap(true);
    buttonCancel = new OmvoButton(window);
    buttonCancel->setImage(OmvoImages::named(QStringLiteral("btnCancel")));
    buttonCancel->setToolTip(tr("Cancel"));
    buttonOK = new OmvoButton(window);
    buttonOK->setImage(OmvoImages::named(QStringLiteral("btnOK")));
    buttonOK->setToolTip(tr("OK"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonCancel);
    buttons->addWidget(buttonOK);
    auto *column = new QVBoxLayout(window);
    column->addWidget(hint);
    column->addWidget(table, 1);
    column->addLayout(buttons);
    window->resize(620, 360);
}

void OmvoSyncController::initializeWidgets()
{
    buttonCancel->setDisabledImage(QStringLiteral("btnCancelDisabled.bmp"));
    buttonOK->setDisabledImage(QStringLiteral("btnOKDisabled.bmp"));
    // Qt reports a double-click as a click too, so both handlers see it; each checks the column to
    // pick out its own part of the table.
    connect(table, &QTableView::clicked, this, &OmvoSyncController::doClick);
    connect(table, &QTableView::doubleClicked, this, &OmvoSyncController::doDblClick);
    // One image cell for the three image columns.
    auto *imageCell = new ScaledImageDelegate(table);
    // A view does not take ownership of its delegates, so the shared one is a child of the table
    // and is deleted with it.
    for (int column : {SyncTableModel::Local, SyncTableModel::Server, SyncTableModel::Delete})
        table->setItemDelegateForColumn(column, imageCell);
    connect(buttonOK, &OmvoButton::clicked, this, &OmvoSyncController::okPressed);
    // Closing the window or Escape ends it with 0 too: Cancel.
    connect(buttonCancel, &OmvoButton::clicked, this, &OmvoSyncController::cancelPressed);
    // QDialog emits finished for each way of ending the dialog, which makes closed the single
    // place where the state set up by show is undone.
    connect(window, &QDialog::finished, this, &OmvoSyncController::closed);
}

void OmvoSyncController::open()
{
    // The callback reloads before the dialog appears, so it opens with the new rows. If no list
    // could be made the dialog stays hidden, but finished(0) is still emitted, and the recordings
    // page handles it like Cancel.
    mSync.createSyncList([this](bool listed) {
        mModel->reload();
        if (listed)
            show();
        else
            emit finished(0);
    });
    // The list is empty while the server is asked.
    mModel->reload();
}

void OmvoSyncController::show()
{
    // Held while the dialog is up and reset in closed, so each show has its matching end,
    // including the one that follows the alert.
    mMoment.emplace();
    // Set before showing, because changing a window flag on a visible widget hides it.
    setOnTop(true);
    // Application-modal as it was built: open() would make it window-modal.
    window->show();
}

void OmvoSyncController::closed(int code)
{
    setOnTop(false);
    mMoment.reset();
    // The both-missing code stays inside this class: the recordings page starts the
    // synchronisation for any code above 0, so passing on 2 would act as OK. The alert's callback
    // shows the same list again, without asking the server anew.
    if (code != kBothMissing) {
        emit finished(code);
        return;
    }
    mDialogs.alert(tr("Error"),
                   tr("Both locally stored file and the copy of the selected record on the "
                      "server are missing."),
                   tr("OK"), this, [this] { show(); });
}

void OmvoSyncController::setOnTop(bool onTop)
{
    // The flag takes effect when the window is next shown; it is hidden here.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void OmvoSyncController::doClick(const QModelIndex &index)
{
    // Columns past Delete are left to the double-click handler.
    if (!index.isValid() || index.column() > SyncTableModel::Delete)
        return;
    if (RecordingSync::clickColumn(mSync.syncList()[index.row()], index.column()))
        mModel->reload();
}

void OmvoSyncController::openServerCopy(const OmvoRecording &recording)
{
    // The link came from a server: only a web address goes to the desktop's opener.
    const QString link = recording.flink().value_or(QString());
    // Checked before opening, since the desktop's opener would also accept other things, such as
    // local files. A refused link is logged by the recording's path and nothing is opened.
    if (!ServerAddress::isWebAddress(link)) {
        Log::warning(QStringLiteral("Not opening the link of %1: it is not a web address")
                         .arg(recording.fpath()));
        return;
    }
    DesktopServices::openWithDefaultApplication(link);
}

void OmvoSyncController::doDblClick(const QModelIndex &index)
{
    if (!index.isValid() || index.column() < SyncTableModel::File)
        return;
    const OmvoSyncRec &row = mSync.syncList().at(index.row());
    // A local copy is played, a server copy is opened through its link, and the remaining statuses
    // do nothing.
    switch (row.getStatus()) {
    case OmvoSyncRec::LocalOnly:
        OmvoRecordingsController::openInMediaPlayer(row.getRec()->fpath());
        break;
    case OmvoSyncRec::ServerOnly:
        openServerCopy(*row.getRec());
        break;
    case OmvoSyncRec::BothMissing:
        // Emits finished at once, so closed runs and asks for the alert before this call returns.
        window->done(kBothMissing);
        break;
    default:
        break;
    }
}

void OmvoSyncController::okPressed()
{
    // Hides the dialog; closed passes the 1 on, and the recordings page then starts the
    // synchronisation.
    window->done(1);
}

void OmvoSyncController::cancelPressed()
{
    window->done(0);
}
