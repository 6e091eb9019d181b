#pragma once

// A window for those who do not see its pictures or do not use a mouse: every button that
// shows only a picture says what it does (tool tip, and accessible name for screen readers),
// and every control takes the keyboard's focus with Tab.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>

#include <gmock/gmock.h>

#include <string>

namespace AccessibleControls {

// What a widget is, for the messages: its class, object name and the nearest named parent.
inline std::string describe(const QWidget *widget)
{
    QString path = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        path += QLatin1Char(' ') + widget->objectName();
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty()) {
            path += QStringLiteral(" in ") + up->objectName();
            break;
        }
    }
    return path.toStdString();
}

// Qt's own parts of other controls (a tab bar's scroll arrows, a spin box's line edit, a
// table's corner button), reached through the control itself.
inline bool partOfAnotherControl(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return qobject_cast<const QTabBar *>(parent) ||
           qobject_cast<const QAbstractSpinBox *>(parent) ||
           qobject_cast<const QComboBox *>(parent) ||
           qobject_cast<const QAbstractItemView *>(parent);
}

// A table's header is reached through its table.
inline bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           (qobject_cast<const QAbstractScrollArea *>(widget) &&
            !qobject_cast<const QHeaderView *>(widget));
}

struct Counts
{
    int controls = 0;
    int pictureButtons = 0;
};

// Checks the controls that window shows now, and counts them.
inline void expectAccessible(const QWidget *window, Counts &counts)
{
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || partOfAnotherControl(widget) || !isControl(widget))
            continue;
        ++counts.controls;
        EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus)
            << describe(widget) << " cannot be reached with Tab";
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        if (!button || !button->text().trimmed().isEmpty())
            continue;
        ++counts.pictureButtons;
        EXPECT_FALSE(button->toolTip().isEmpty()) << describe(button) << " has no tool tip";
        EXPECT_FALSE(button->accessibleName().isEmpty())
            << describe(button) << " has no accessible name";
    }
}

} // namespace AccessibleControls
