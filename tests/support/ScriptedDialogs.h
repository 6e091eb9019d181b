#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

// Dialogs answered by the test: every call is recorded, and the answers are taken in order
// from the queues the test filled (an empty queue answers no / cancel), before the call
// returns.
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

    using Dialogs::alert;
    void alert(const QString &title, const QString &message, const QString &button, QObject *,
               std::function<void()> closed) override
    {
        calls.append({QStringLiteral("alert"), title, message, {}, {button}});
        closed();
    }
    void question(const QString &title, const QString &message, const QString &yes,
                  const QString &no, QObject *, Answered answered) override
    {
        calls.append({QStringLiteral("question"), title, message, {}, {yes, no}});
        answered(take(answers).value_or(false));
    }
    void chooseFolder(const Chooser &chooser, QObject *, Chosen chosen) override
    {
        chosen(choose(QStringLiteral("folder"), chooser));
    }
    void chooseFile(const Chooser &chooser, QObject *, Chosen chosen) override
    {
        chosen(choose(QStringLiteral("file"), chooser));
    }
    void chooseSaveFile(const Chooser &chooser, const QString &, QObject *, Chosen chosen) override
    {
        chosen(choose(QStringLiteral("save"), chooser));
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
    std::optional<QString> choose(const QString &kind, const Chooser &chooser)
    {
        calls.append({kind, {}, {}, chooser, {}});
        return take(paths).value_or(std::nullopt);
    }
};
