#pragma once

#include "OmvoSyncRec.h"

#include <QAbstractTableModel>

// The rows of the synchronisation as the dialog's table: what each side has, what will happen,
// and which recording it is. The three image columns show named images; the file name's tool
// tip is the full path, the title's the title.
class SyncTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Local,
        Server,
        Delete,
        File,
        Title,
        Date,
        ColumnCount
    };

    explicit SyncTableModel(const OmvoSyncList &rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The name of the image a cell of the three image columns shows; empty for none.
    static QString imageName(const OmvoSyncRec &row, int column);

    // Shows the rows as they are now.
    void reload();

private:
    const OmvoSyncList &mRows;
};
