/*
 * Feeds a table view from the recordings manager, which is asked afresh on each call, so the model
 * keeps no copy of the rows. Nothing here listens to the manager: after the list changes, reload()
 * has to be called for attached views to notice.
 */
#include "RecordingsTableModel.h"

#include "OmvoRecordingsManager.h"

#include <QFileInfo>

RecordingsTableModel::RecordingsTableModel(OmvoRecordingsManager &recordings, QPixmap uploadedImage,
                                           QObject *parent)
    : QAbstractTableModel(parent), mRecordings(recordings), mUploadedImage(std::move(uploadedImage))
{
}

int RecordingsTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a table have no children, hence 0.
    return parent.isValid() ? 0 : static_cast<int>(mRecordings.size());
}

int RecordingsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordingsTableModel::data(const QModelIndex &index, int role) const
{
    // Checked against the list's present size, so an index kept from before the list shrank yields
    // an empty value.
    if (!index.isValid() || index.row() >= mRecordings.size())
        return {};
    const OmvoRecordingPtr rec = mRecordings.recordingAtIndex(index.row());
    if (role == Qt::ToolTipRole)
        return rec->fpath();
    // The Link column has only this image; its display text falls to the default case below.
    if (role == Qt::DecorationRole && index.column() == Link)
        return rec->flink() ? QVariant(mUploadedImage) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return QFileInfo(rec->fpath()).fileName();
    case Date:
        return rec->fdate().value_or(QString());
    case Title:
        return rec->ftitle().value_or(QString());
    default:
        return {};
    }
}

QVariant RecordingsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Link:
        return tr("Link");
    case Name:
        return tr("Name");
    case Date:
        return tr("Date");
    case Title:
        return tr("Title");
    default:
        return {};
    }
}

void RecordingsTableModel::reload()
{
    // Even with nothing between the two calls, the reset makes views drop their indexes and read
    // everything again.
    beginResetModel();
    endResetModel();
}
