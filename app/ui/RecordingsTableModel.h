#pragma once

#include <QAbstractTableModel>
#include <QPixmap>

class OmvoRecordingsManager;

// The recordings list as a table: row i is recordings list index i. Every cell's tool tip is the
// recording's full path.
class RecordingsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Link,
        Name,
        Date,
        Title,
        ColumnCount
    };

    RecordingsTableModel(OmvoRecordingsManager &recordings, QPixmap uploadedImage,
                         QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows the recordings list as it is now.
    void reload();

private:
    OmvoRecordingsManager &mRecordings;
    QPixmap mUploadedImage;
};
