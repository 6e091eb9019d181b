#pragma once

// The texts a program shows that are not marked for translation. The build's marked translation
// catalogue (<Program>-marked.qm) "translates" each marked text to itself behind a mark; with it
// installed, a text written without tr() is the one that shows without the mark.
#include "ShownTexts.h"

#include <QCoreApplication>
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

    // Every widget of every window; the number of widgets walked.
    int checkAllWindows()
    {
        return ShownTexts::ofAllWindows(
            [this](const QString &where, const QString &text) { check(where, text); });
    }

    void setProgramName(const QString &name) { mProgram = name; }

    std::vector<std::string> unmarked;

private:
    QTranslator mMarked;
    QString mProgram;
};
