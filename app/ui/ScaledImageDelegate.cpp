/*
 * Paints a table cell in two passes: the style draws the cell without its content, then the cell's
 * image goes on top.
 */
#include "ScaledImageDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

void ScaledImageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Icon and text are removed from the copy, or the style would draw them under the scaled
    // image.
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    background.text.clear();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QPixmap image = index.data(Qt::DecorationRole).value<QPixmap>();
    if (image.isNull())
        return;
    // Scales up as well as down: 100x50 in a 40x40 cell becomes 40x20.
    const QSize size = image.size().scaled(option.rect.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(option.rect.center());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, image);
    painter->restore();
}
