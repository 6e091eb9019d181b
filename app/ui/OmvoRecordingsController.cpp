/*
 * Shows the recordings in a table and runs the row of buttons below it on the selected ones. The
 * constructor first creates the controls, then wires them, and ends with a first load of the list.
 * Selected table rows serve directly as indexes into the recordings list, so a change of the list
 * has to be followed by a reload of the model and a recomputation of the buttons. Server
 * operations and the synchronisation report back through callbacks that end in saveAndRedisplay,
 * which saves the list, restores the selection where it can and emits listSaved.
 */
#include "OmvoRecordingsController.h"

#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoLoginController.h"
#include "OmvoRecordingsManager.h"
#include "OmvoSyncController.h"
#include "RecordingDelivery.h"
#include "RecordingSharing.h"
#include "RecordingsTableModel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Not owned here: the page widget owns the controller. Set in initializeWidgets and cleared by the
// destructor, so it is null before the first page is built and after the registered one is gone.
OmvoRecordingsController *sharedController = nullptr;

} // namespace

// The default login query captures the sharing by reference, so the sharing must outlive the
// controller, as must the delivery, whose recordings list is kept by reference too.
OmvoRecordingsController::OmvoRecordingsController(QWidget *page, RecordingDelivery &delivery,
                                                   RecordingSharing &sharing)
    : OmvoAbstractController(page), mDelivery(delivery), mSharing(sharing),
      mRecordings(delivery.recordings()),
      mLoggedIn([&sharing] { return sharing.login().isLoggedIn(); })
{
    // The order matters: initializeWidgets dereferences the buttons, the table and the sync
    // controller that buildPage creates.
    buildPage(page);
    initializeWidgets();
}

OmvoRecordingsController::~OmvoRecordingsController()
{
    // Another controller built later has put itself in the pointer; the check keeps the end of an
    // older one from clearing it.
    if (sharedController == this)
        sharedController = nullptr;
}

OmvoRecordingsController *OmvoRecordingsController::sharedInstance()
{
    return sharedController;
}

void OmvoRecordingsController::buildPage(QWidget *page)
{
    // One button of the row. The outlet is the address of the member that receives the new button,
    // so the loop below can fill the members from the table.
    struct ButtonSetup
    {
        OmvoButton **outlet;
        const char *image;
        const char *tip;
    };
    // The order here is the order of the buttons in the row. QT_TR_NOOP only marks the tips for
    // translation; the tr call in the loop looks them up at run time.
    const ButtonSetup buttons[] = {
        {&buttonAttachSelectedFiles, "btnAttach",
         QT_TR_NOOP("Attach the selected files to a new e-mail")},
        {&buttonDeleteSelectedFiles, "btnDelete",
         QT_TR_NOOP("Move the selected files to the trash")},
        {&buttonCopyLink, "btnCopyLink", QT_TR_NOOP("Copy the link of the selected recording")},
        {&buttonUploadSelectedFiles, "btnUpload", QT_TR_NOOP("Upload the selected recording")},
        {&buttonDeleteUploadFiles, "btnDeleteUpload",
         QT_TR_NOOP("Remove the selected recording from the server")},
        {&buttonEdit, "btnEdit", QT_TR_NOOP("Open the selected recording's page on the server")},
        {&buttonSync, "btnSync", QT_TR_NOOP("Synchronise with the server")},
        {&buttonRefresh, "btnRefresh", QT_TR_NOOP("Refresh the list")},
    };
    auto *row = new QHBoxLayout;
    for (const ButtonSetup &setup : buttons) {
        auto *button = new OmvoButton(page);
        button->setImage(OmvoImages::named(QLatin1String(setup.image)));
        button->setToolTip(tr(setup.tip));
        row->addWidget(button);
        *setup.outlet = button;
    }
    // Takes up the spare width after the last button, so the buttons stay together at the start of
    // the row.
    row->addStretch();

    tableRecordedFiles = new QTableView(page);
    mModel = new RecordingsTableModel(mRecordings, OmvoImages::named(QStringLiteral("pictUpload")),
                                      this);
    tableRecordedFiles->setModel(mModel);
    // Whole rows, because the selection model's selectedRows, on which the button actions depend,
    // reports only rows selected in full.
    tableRecordedFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableRecordedFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Keeps a double-click from opening a cell editor; it plays the recording instead.
    tableRecordedFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableRecordedFiles->verticalHeader()->hide();
    tableRecordedFiles->horizontalHeader()->setStretchLastSection(true);
    tableRecordedFiles->setColumnWidth(RecordingsTableModel::Link, 40);
    tableRecordedFiles->setColumnWidth(RecordingsTableModel::Name, 200);
    tableRecordedFiles->setColumnWidth(RecordingsTableModel::Date, 130);

    // Created here because initializeWidgets connects to its finished signal.
    syncController = new OmvoSyncController(page, mRecordings, mSharing);

    auto *column = new QVBoxLayout(page);
    // The stretch of 1 gives the table the spare height; the button row keeps its own.
    column->addWidget(tableRecordedFiles, 1);
    column->addLayout(row);
}

void OmvoRecordingsController::initializeWidgets()
{
    sharedController = this;
    // The pairs copy the button pointers, so the outlets must already be filled when this array is
    // built.
    const std::pair<OmvoButton *, const char *> disabledImages[] = {
        {buttonAttachSelectedFiles, "btnAttachDisabled.tif"},
        {buttonDeleteSelectedFiles, "btnDeleteDisabled.tif"},
        {buttonCopyLink, "btnCopyLinkDisabled.bmp"},
        {buttonDeleteUploadFiles, "btnDeleteUploadDisabled.bmp"},
        {buttonRefresh, "btnRefreshDisabled.bmp"},
        {buttonSync, "btnSyncDisabled.bmp"},
        {buttonUploadSelectedFiles, "btnUploadDisabled.bmp"},
        {buttonEdit, "btnEditDisabled.bmp"},
    };
    for (const auto &[button, image] : disabledImages)
        button->setDisabledImage(QLatin1String(image));

    connect(buttonAttachSelectedFiles, &OmvoButton::clicked, this,
            &OmvoRecordingsController::attachSelectedFiles);
    connect(buttonDeleteSelectedFiles, &OmvoButton::clicked, this,
            &OmvoRecordingsController::deleteSelectedFiles);
    connect(buttonCopyLink, &OmvoButton::clicked, this, &OmvoRecordingsController::copyLink);
    connect(buttonRefresh, &OmvoButton::clicked, this, &OmvoRecordingsController::refreshFiles);
    connect(buttonSync, &OmvoButton::clicked, this, &OmvoRecordingsController::syncFiles);
    connect(buttonUploadSelectedFiles, &OmvoButton::clicked, this,
            &OmvoRecordingsController::uploadSelectedFiles);
    connect(buttonDeleteUploadFiles, &OmvoButton::clicked, this,
            &OmvoRecordingsController::deleteUploadSelectedFiles);
    connect(buttonEdit, &OmvoButton::clicked, this, &OmvoRecordingsController::editPressed);
    // The selection model exists only since setModel in buildPage. Giving the table another model
    // would replace the selection model, and this connection would no longer follow the selection.
    connect(tableRecordedFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OmvoRecordingsController::updateButtonStatus);
    connect(tableRecordedFiles, &QTableView::doubleClicked, this,
            &OmvoRecordingsController::doDblClick);
    connect(syncController, &OmvoSyncController::finished, this,
            &OmvoRecordingsController::syncChosen);

    // The first load also sets the initial state of the buttons, so no separate call is needed.
    refreshRecordingsList();
}

void OmvoRecordingsController::setLoggedInQuery(std::function<bool()> loggedIn)
{
    // The query must not be empty: updateButtonStatus calls it at once, and calling an empty
    // std::function throws. It is asked again at each recomputation, not watched, so a login or
    // logout shows on the buttons only after the next updateButtonStatus.
    mLoggedIn = std::move(loggedIn);
    updateButtonStatus();
}

QString OmvoRecordingsController::getOutputExtension()
{
    return RecordingDelivery::getOutputExtension();
}

QString OmvoRecordingsController::createOutputPath(int format) const
{
    return mDelivery.createOutputPath(format);
}

int OmvoRecordingsController::attachFiles(const QStringList &paths)
{
    return RecordingDelivery::attachFiles(paths);
}

int OmvoRecordingsController::attachFile(const QString &path)
{
    return RecordingDelivery::attachFile(path);
}

void OmvoRecordingsController::copyLinkToClipboard(const OmvoRecording &recording) const
{
    RecordingDelivery::copyLinkToClipboard(recording);
}

int OmvoRecordingsController::openInMediaPlayer(const QString &path)
{
    return RecordingDelivery::openInMediaPlayer(path);
}

void OmvoRecordingsController::refreshRecordingsList()
{
    // The list comes first and the model second, as the table has to show the list that row
    // numbers will index.
    mRecordings.refresh();
    // The reload clears the selection without telling the selection model's listeners.
    mModel->reload();
    updateButtonStatus();
}

void OmvoRecordingsController::processMissing()
{
    // The list is brought up to date before the missing files are looked for; the callback then
    // saves and shows what their handling changed.
    refreshRecordingsList();
    syncController->processLocalMissingFiles([this] { saveAndRedisplay(); });
}

void OmvoRecordingsController::syncFiles()
{
    // Refreshed first so that the comparison with the server starts from the current list. The
    // outcome arrives later in syncChosen, through the sync controller's finished signal.
    refreshRecordingsList();
    syncController->open();
}

void OmvoRecordingsController::syncChosen(int code)
{
    // Whatever happened: the recordings already handled keep their new state.
    if (code > 0)
        syncController->doSync([this](bool) { saveAndRedisplay(); });
    else
        saveAndRedisplay();
}

QList<int> OmvoRecordingsController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : tableRecordedFiles->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order. Sorting gives list order whatever the order of the
    // clicks: row 5 clicked before row 2 still yields 2, 5, and first() is the topmost selected
    // recording.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList OmvoRecordingsController::getSelectedFiles() const
{
    QStringList paths;
    for (const OmvoRecordingPtr &rec : getSelectedRecordings())
        paths.append(rec->fpath());
    return paths;
}

QList<OmvoRecordingPtr> OmvoRecordingsController::getSelectedRecordings() const
{
    QList<OmvoRecordingPtr> recordings;
    // Row numbers are used unchanged as indexes into the recordings list, which holds only while
    // table and list have the same order and length.
    for (int row : selectedRows())
        recordings.append(mRecordings.recordingAtIndex(row));
    return recordings;
}

void OmvoRecordingsController::updateButtonStatus()
{
    // Testing for exactly one recording comes first in linked and mp3, so first() is not reached
    // on an empty selection. For example, with an account logged in and only an unlinked take.MP3
    // selected, Upload is enabled while Copy link, Edit and Remove are not. With two recordings
    // selected, just Attach, Delete and Synchronise remain, besides Refresh, which is not touched
    // here.
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    const bool loggedIn = mLoggedIn();
    const bool one = selected.size() == 1;
    const bool linked = one && selected.first()->flink().has_value();
    const bool mp3 = one && QFileInfo(selected.first()->fpath())
                                    .suffix()
                                    .compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0;

    buttonSync->setEnabled(loggedIn);
    buttonAttachSelectedFiles->setEnabled(!selected.isEmpty());
    buttonDeleteSelectedFiles->setEnabled(!selected.isEmpty());
    buttonCopyLink->setEnabled(loggedIn && linked);
    buttonEdit->setEnabled(loggedIn && linked);
    buttonDeleteUploadFiles->setEnabled(loggedIn && mp3 && linked);
    buttonUploadSelectedFiles->setEnabled(loggedIn && mp3 && one && !linked);
}

void OmvoRecordingsController::attachSelectedFiles()
{
    attachFiles(getSelectedFiles());
}

void OmvoRecordingsController::deleteSelectedFiles()
{
    // A result of false leaves the table and its selection as they were. On success the selection
    // is dropped rather than restored, since the old row numbers may now belong to other
    // recordings; listSaved is not emitted on this path.
    mDelivery.deleteRecordings(getSelectedRecordings(), [this](bool deleted) {
        if (!deleted)
            return;
        // The delivery rebuilt the recordings list, which ends the selection.
        mModel->reload();
        updateButtonStatus();
    });
}

void OmvoRecordingsController::copyLink()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (!selected.isEmpty())
        copyLinkToClipboard(*selected.first());
}

// Works from the selection, not from the index the signal carries; with several rows selected the
// topmost one is played.
void OmvoRecordingsController::doDblClick()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (!selected.isEmpty())
        openInMediaPlayer(selected.first()->fpath());
}

void OmvoRecordingsController::saveAndRedisplay()
{
    mRecordings.saveToPref();
    // Read before the reload, which clears the selection. With rows 3 and 7 selected and 10 rows
    // both before and after, 3 and 7 are selected again; if 9 rows remain, nothing is reselected.
    const QList<int> rows = selectedRows();
    const int before = mModel->rowCount();
    mModel->reload();
    // The same rows stay selected while they still show the same recordings.
    if (mModel->rowCount() == before) {
        // Select without Clear adds to the selection, so each pass keeps the rows of the earlier
        // ones; Rows widens the single index to its full row.
        for (int row : rows)
            tableRecordedFiles->selectionModel()->select(
                mModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs after the selection is restored, and before listSaved, so that listeners find the
    // buttons already matching the list.
    updateButtonStatus();
    emit listSaved();
}

std::function<void()> OmvoRecordingsController::saveAtTheEnd()
{
    // The sharing, not the page, owns the operations: the page may have gone by their end.
    return [page = QPointer(this)] {
        if (page)
            page->saveAndRedisplay();
    };
}

void OmvoRecordingsController::uploadSelectedFiles()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (selected.isEmpty())
        return;
    // The result is ignored on purpose of the shared ending: the list is saved and shown again
    // after a failure as well as after a success. Only the topmost selected recording is uploaded.
    uploadFile(selected.first(), true, [saved = saveAtTheEnd()](bool) { saved(); });
}

void OmvoRecordingsController::deleteUploadSelectedFiles()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (selected.isEmpty())
        return;
    deleteUploadFile(selected.first(), [saved = saveAtTheEnd()](bool) { saved(); });
}

void OmvoRecordingsController::editPressed()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (selected.isEmpty())
        return;
    // The page may have changed the title.
    showBrowser(*selected.first(), saveAtTheEnd());
}

void OmvoRecordingsController::uploadFile(const OmvoRecordingPtr &recording, bool showPreview,
                                          RecordingSharing::Done done)
{
    // The callback is moved on, so done must not be used after this call; the same goes for the
    // other operations that hand over to the sharing.
    mSharing.uploadFile(recording, showPreview, std::move(done));
}

void OmvoRecordingsController::deleteUploadFile(const OmvoRecordingPtr &recording,
                                                RecordingSharing::Done done)
{
    mSharing.deleteUploadFile(recording, std::move(done));
}

void OmvoRecordingsController::extractRecTitle(const OmvoRecordingPtr &recording,
                                               RecordingSharing::Done done)
{
    mSharing.extractRecTitle(recording, std::move(done));
}

void OmvoRecordingsController::showBrowser(OmvoRecording &recording, std::function<void()> closed)
{
    mSharing.showBrowser(recording, std::move(closed));
}
