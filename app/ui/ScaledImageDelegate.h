#pragma once

#include <QStyledItemDelegate>

// The image cell shared by the image columns of a table: draws the cell's image scaled to fit
// the cell, keeping its proportions, centred; a cell without an image shows only its background.
class ScaledImageDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
