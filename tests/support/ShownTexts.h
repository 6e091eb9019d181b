#pragma once

// Every text that windows show, for the tests of their words: tool tips, window titles,
// labels, buttons, groups, text views, list entries, menus and column headers.
#include "LinkTextView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <functional>

namespace ShownTexts {

// (where: the widget's class, text)
using Visit = std::function<void(const QString &, const QString &)>;

inline void ofWidget(const QWidget *widget, const Visit &visit)
{
    const QString where = QLatin1String(widget->metaObject()->className());
    visit(where, widget->toolTip());
    if (widget->isWindow())
        visit(where, widget->windowTitle());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        visit(where, label->text());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        visit(where, button->text());
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        visit(where, box->title());
    if (const auto *text = qobject_cast<const LinkTextView *>(widget))
        visit(where, text->toPlainText());
    if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
        for (int i = 0; i < box->count(); ++i)
            visit(where, box->itemText(i));
    }
    if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
        for (const QAction *action : menu->actions())
            visit(where, action->text());
    }
    const auto *view = qobject_cast<const QAbstractItemView *>(widget);
    if (view && view->model()) {
        for (int column = 0; column < view->model()->columnCount(); ++column)
            visit(where, view->model()->headerData(column, Qt::Horizontal).toString());
    }
}

// Every widget of every window; the number of widgets walked.
inline int ofAllWindows(const Visit &visit)
{
    int widgets = 0;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        ofWidget(window, visit);
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            ofWidget(widget, visit);
            ++widgets;
        }
    }
    return widgets;
}

} // namespace ShownTexts
