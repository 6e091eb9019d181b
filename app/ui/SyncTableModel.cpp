/*
 * Presents the rows of a synchronisation as table cells, turning each row's status and planned
 * action into images and its recording into text. data() gets the image names from imageName() and
 * loads the images by name. The rows belong to someone else and are read at each call, so a change
 * to them reaches the views through reload().
 */
#include "SyncTableModel.h"

#include "OmvoImages.h"

#include <QFileInfo>

// Only a reference to the list is kept: the list must outlive the model.
SyncTableModel::SyncTableModel(const OmvoSyncList &rows, QObject *parent)
    : QAbstractTableModel(parent), mRows(rows)
{
}

int SyncTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int SyncTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Status tells which side has the recording and gives that side the check; the action gives the
// other side an arrow. A ServerOnly row with Download thus shows pictDownArrow under Local and
// pictCheck under Server. An Unchecked row has neither.
QString SyncTableModel::imageName(const OmvoSyncRec &row, int column)
{
    const int status = row.getStatus();
    const int action = row.getAction();
    switch (column) {
    case Local:
        if (status == OmvoSyncRec::LocalOnly)
            return QStringLiteral("pictCheck");
        if (status == OmvoSyncRec::ServerOnly && action == OmvoSyncRec::Download)
            return QStringLiteral("pictDownArrow");
        return QString();
    case Server:
        if (status == OmvoSyncRec::LocalOnly && action == OmvoSyncRec::Upload)
            return QStringLiteral("pictUpArrow");
        if (status == OmvoSyncRec::ServerOnly)
            return QStringLiteral("pictCheck");
        return QString();
    case Delete:
        // Compares by the order of the enum: TrashAndDrop and every action valued above it show
        // the delete image, so a new action's place in the enum matters.
        return action >= OmvoSyncRec::TrashAndDrop ? QStringLiteral("pictDelete") : QString();
    default:
        return QString();
    }
}

QVariant SyncTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size())
        return {};
    const OmvoSyncRec &row = mRows.at(index.row());
    const OmvoRecording &rec = *row.getRec();
    const int column = index.column();
    // Relies on Local, Server and Delete being the first columns; a column inserted before Delete
    // would be treated as an image column.
    if (role == Qt::DecorationRole && column <= Delete) {
        const QString name = imageName(row, column);
        return name.isEmpty() ? QVariant() : QVariant(OmvoImages::named(name));
    }
    if (role == Qt::DisplayRole) {
        switch (column) {
        case File:
            return QFileInfo(rec.fpath()).fileName();
        case Title:
            // The reason takes the title's place in the cell, since such a row has no images to
            // explain it.
            if (row.getStatus() == OmvoSyncRec::Unchecked)
                return tr("Not compared: %1").arg(row.uncheckedReason());
            return rec.ftitle().value_or(QString());
        case Date:
            // The date is filled in only for recordings that are on the local side alone; other
            // rows leave it blank.
            return row.getStatus() == OmvoSyncRec::LocalOnly ? rec.fdate().value_or(QString())
                                                             : QString();
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (column == File)
            return rec.fpath();
        if (column == Title && row.getStatus() == OmvoSyncRec::Unchecked)
            return tr("The server could not be asked about this recording: %1")
                .arg(row.uncheckedReason());
        if (column == Title)
            return rec.ftitle().value_or(QString());
        return QString();
    }
    return {};
}

QVariant SyncTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Local:
        return tr("Local");
    case Server:
        return tr("Server");
    case Delete:
        return tr("Delete");
    case File:
        return tr("File");
    case Title:
        return tr("Title");
    case Date:
        return tr("Date");
    default:
        return {};
    }
}

void SyncTableModel::reload()
{
    beginResetModel();
    endResetModel();
}
