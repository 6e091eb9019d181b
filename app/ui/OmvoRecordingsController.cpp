#include "OmvoRecordingsController.h"

#include "DesktopServices.h"
#include "Dialogs.h"
#include "Log.h"
#include "OmvoButton.h"
#include "OmvoImages.h"
#include "OmvoPrefs.h"
#include "OmvoRecordingsManager.h"
#include "RecordingNames.h"
#include "RecordingsTableModel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

OmvoRecordingsController *sharedController = nullptr;

} // namespace

OmvoRecordingsController::OmvoRecordingsController(QWidget *page, OmvoRecordingsManager &catalogue,
                                                   Dialogs &dialogs)
    : OmvoAbstractController(page), mCatalogue(catalogue), mDialogs(dialogs)
{
    buildPage(page);
    awakeFromNib();
}

OmvoRecordingsController::~OmvoRecordingsController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

OmvoRecordingsController *OmvoRecordingsController::sharedInstance()
{
    return sharedController;
}

void OmvoRecordingsController::buildPage(QWidget *page)
{
    struct ButtonSetup
    {
        OmvoButton **outlet;
        const char *image;
        const char *tip;
    };
    const ButtonSetup buttons[] = {
        {&buttonAttachSelectedFiles, "btnAttach", "Attach the selected files to a new e-mail"},
        {&buttonDeleteSelectedFiles, "btnDelete", "Move the selected files to the trash"},
        {&buttonCopyLink, "btnCopyLink", "Copy the link of the selected recording"},
        {&buttonUploadSelectedFiles, "btnUpload", "Upload the selected recording"},
        {&buttonDeleteUploadFiles, "btnDeleteUpload",
         "Remove the selected recording from the server"},
        {&buttonEdit, "btnEdit", "Open the selected recording's page on the server"},
        {&buttonSync, "btnSync", "Synchronise with the server"},
        {&buttonRefresh, "btnRefresh", "Refresh the list"},
    };
    auto *row = new QHBoxLayout;
    for (const ButtonSetup &setup : buttons) {
        auto *button = new OmvoButton(page);
        button->setImage(OmvoImages::named(QLatin1String(setup.image)));
        button->setToolTip(tr(setup.tip));
        row->addWidget(button);
        *setup.outlet = button;
    }
    row->addStretch();

    tableRecordedFiles = new QTableView(page);
    mModel =
        new RecordingsTableModel(mCatalogue, OmvoImages::named(QStringLiteral("pictUpload")), this);
    tableRecordedFiles->setModel(mModel);
    tableRecordedFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableRecordedFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableRecordedFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableRecordedFiles->verticalHeader()->hide();
    tableRecordedFiles->horizontalHeader()->setStretchLastSection(true);
    tableRecordedFiles->setColumnWidth(RecordingsTableModel::Link, 40);
    tableRecordedFiles->setColumnWidth(RecordingsTableModel::Name, 200);
    tableRecordedFiles->setColumnWidth(RecordingsTableModel::Date, 130);

    auto *column = new QVBoxLayout(page);
    column->addWidget(tableRecordedFiles, 1);
    column->addLayout(row);
}

void OmvoRecordingsController::awakeFromNib()
{
    sharedController = this;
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

    // The server actions (upload, removal, page, sync) come with the account; until a user is
    // logged in their buttons stay disabled.
    connect(buttonAttachSelectedFiles, &OmvoButton::clicked, this,
            &OmvoRecordingsController::attachSelectedFiles);
    connect(buttonDeleteSelectedFiles, &OmvoButton::clicked, this,
            &OmvoRecordingsController::deleteSelectedFiles);
    connect(buttonCopyLink, &OmvoButton::clicked, this, &OmvoRecordingsController::copyLink);
    connect(buttonRefresh, &OmvoButton::clicked, this, &OmvoRecordingsController::refreshFiles);
    connect(tableRecordedFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OmvoRecordingsController::updateButtonStatus);
    connect(tableRecordedFiles, &QTableView::doubleClicked, this,
            &OmvoRecordingsController::doDblClick);

    refreshRecordingsList();
}

void OmvoRecordingsController::setLoggedInQuery(std::function<bool()> loggedIn)
{
    mLoggedIn = std::move(loggedIn);
    updateButtonStatus();
}

QString OmvoRecordingsController::getOutputExtension()
{
    return RecordingNames::extensionFor(OmvoPrefs::getIntForKey(OmvoPrefs::kAudioEncoding));
}

QString OmvoRecordingsController::createOutputPath(int format) const
{
    return RecordingNames::nextOutputPath(format, mCatalogue.paths());
}

int OmvoRecordingsController::attachFiles(const QStringList &paths)
{
    return DesktopServices::attachFiles(paths);
}

void OmvoRecordingsController::copyLinkToPasteboard(const OmvoRecording &recording) const
{
    QString text = OmvoPrefs::getTextForKey(OmvoPrefs::kLinkPreference);
    // A text that ends in a space gets a second one, so the link stands apart.
    if (text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    text += recording.flink().value_or(QString());
    DesktopServices::setClipboardText(text);
}

int OmvoRecordingsController::openInQTPlayer(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        Log::warning(QStringLiteral("openInQTPlayer: cannot open \"%1\": no such file").arg(path));
        return ENOENT;
    }
    if (!DesktopServices::openWithDefaultApplication(path)) {
        Log::warning(QStringLiteral("openInQTPlayer: cannot find a player for \"%1\"").arg(path));
        return -1;
    }
    return 0;
}

void OmvoRecordingsController::refreshRecordingsList()
{
    mCatalogue.refresh();
    // The reload clears the selection without telling the selection model's listeners.
    mModel->reload();
    updateButtonStatus();
}

void OmvoRecordingsController::processMissing()
{
    // Offering to restore or drop server copies comes with the synchronisation; until then the
    // server-only recordings are listed without a date.
    refreshRecordingsList();
}

QList<int> OmvoRecordingsController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : tableRecordedFiles->selectionModel()->selectedRows())
        rows.append(index.row());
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
    for (int row : selectedRows())
        recordings.append(mCatalogue.recordingAtIndex(row));
    return recordings;
}

void OmvoRecordingsController::updateButtonStatus()
{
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
    if (!mDialogs.question(
            QStringLiteral(" "),
            QStringLiteral("Are you sure you want to delete these files permanently?"),
            QStringLiteral("Yes"), QStringLiteral("No")))
        return;

    const QList<int> rows = selectedRows();
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        const QFileInfo file(mCatalogue.recordingAtIndex(*row)->fpath());
        QString error;
        const bool moved = DesktopServices::moveToTrash(file.filePath(), &error);
        Log::info(QStringLiteral("Removing file \"%1\" from folder \"%2\" reslt = %3%4")
                      .arg(file.fileName(), file.path())
                      .arg(moved ? 0 : -1)
                      .arg(moved ? QString() : QStringLiteral(" (%1)").arg(error)));
    }
    // The refresh rebuilds the list from the stored one and the folder: the trashed files drop
    // out, records with a server link stay, now without a date.
    refreshRecordingsList();
    mCatalogue.saveToPref();
}

void OmvoRecordingsController::copyLink()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (!selected.isEmpty())
        copyLinkToPasteboard(*selected.first());
}

void OmvoRecordingsController::doDblClick()
{
    const QList<OmvoRecordingPtr> selected = getSelectedRecordings();
    if (!selected.isEmpty())
        openInQTPlayer(selected.first()->fpath());
}
