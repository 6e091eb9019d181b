#pragma once

// The texts a program shows that are not marked for translation. The build's marked translation
// catalogue (<Program>-marked.qm) "translates" each marked text to itself behind a mark; with it
// installed, a text written without tr() is the one that shows without the mark.
#include "NSTextViewWithLinks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <string>
#include <vector>

class MarkedTexts
{
public:
    ~MarkedTexts() { QCoreApplication::removeTranslator(&mMarked); }

    // Installs the marked catalogue of program; false when the build made none.
    bool install(const QString &program)
    {
        if (!mMarked.load(QStringLiteral(OMVO_TEST_BINARY_DIR "/translations/") + program +
                          QStringLiteral("-marked.qm")))
            return false;
        return QCoreApplication::installTranslator(&mMarked);
    }

    // A text that shows without the mark, unless it is data rather than words: numbers,
    // paths, addresses, host names, the program's name.
    void check(const QString &where, const QString &text)
    {
        static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}"));
        const QString plain = QTextDocumentFragment::fromHtml(text).toPlainText().trimmed();
        if (plain.isEmpty() || plain.startsWith(QString::fromUtf8(OMVO_TRANSLATION_MARK)) ||
            !plain.contains(words) || plain.startsWith(QStringLiteral("http")) ||
            (plain.contains(QLatin1Char('.')) && !plain.contains(QLatin1Char(' '))) ||
            plain.startsWith(QLatin1Char('/')) || plain.startsWith(QLatin1Char('~')) ||
            plain == mProgram)
            return;
        unmarked.push_back((where + QStringLiteral(": ") + plain).toStdString());
    }

    // Every text a widget shows: tool tip, window title, label, button, list, group, menu,
    // column headers, text view.
    void checkWidget(const QWidget *widget)
    {
        const QString where = QLatin1String(widget->metaObject()->className());
        check(where, widget->toolTip());
        if (widget->isWindow())
            check(where, widget->windowTitle());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            check(where, label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            check(where, button->text());
        if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            check(where, box->title());
        if (const auto *text = qobject_cast<const NSTextViewWithLinks *>(widget))
            check(where, text->toPlainText());
        if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                check(where, box->itemText(i));
        }
        if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
            for (const QAction *action : menu->actions())
                check(where, action->text());
        }
        const auto *view = qobject_cast<const QAbstractItemView *>(widget);
        if (view && view->model()) {
            for (int column = 0; column < view->model()->columnCount(); ++column)
                check(where, view->model()->headerData(column, Qt::Horizontal).toString());
        }
    }

    // Every widget of every window; the number of widgets walked.
    int checkAllWindows()
    {
        int widgets = 0;
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            checkWidget(window);
            for (const QWidget *widget : window->findChildren<QWidget *>()) {
                checkWidget(widget);
                ++widgets;
            }
        }
        return widgets;
    }

    void setProgramName(const QString &name) { mProgram = name; }

    std::vector<std::string> unmarked;

private:
    QTranslator mMarked;
    QString mProgram;
};
