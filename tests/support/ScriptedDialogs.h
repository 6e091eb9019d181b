#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

// Dialogs answered by the test: every call is recorded, and the answers are taken in order
// from the queues the test filled (an empty queue answers no / cancel).
class ScriptedDialogs : public Dialogs
{
public:
    struct Call
    {
        QString kind;
        QString title;
        QString message;
        Chooser chooser;
        // The texts of the buttons, for an alert or a question.
        QStringList buttons;
    };

    QList<Call> calls;
    std::deque<bool> answers;
    std::deque<std::optional<QString>> paths;

    void alert(const QString &title, const QString &message, const QString &button) override
    {
        calls.append({QStringLiteral("alert"), title, message, {}, {button}});
    }
    bool question(const QString &title, const QString &message, const QString &yes,
                  const QString &no) override
    {
        calls.append({QStringLiteral("question"), title, message, {}, {yes, no}});
        return take(answers).value_or(false);
    }
    std::optional<QString> chooseFolder(const Chooser &chooser) override
    {
        return chosen(QStringLiteral("folder"), chooser);
    }
    std::optional<QString> chooseFile(const Chooser &chooser) override
    {
        return chosen(QStringLiteral("file"), chooser);
    }
    std::optional<QString> chooseSaveFile(const Chooser &chooser, const QString &) override
    {
        return chosen(QStringLiteral("save"), chooser);
    }

private:
    template <typename T> static std::optional<T> take(std::deque<T> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    std::optional<QString> chosen(const QString &kind, const Chooser &chooser)
    {
        calls.append({kind, {}, {}, chooser, {}});
        return take(paths).value_or(std::nullopt);
    }
};
