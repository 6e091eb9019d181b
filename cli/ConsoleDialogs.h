#pragma once

#include "Dialogs.h"

// The dialogs of the command line: nobody answers them, so they answer at once. An alert's message
// is kept for the command to report; questions are answered no and choosers cancelled.
class ConsoleDialogs : public Dialogs
{
public:
    using Dialogs::alert;
    void alert(const QString &title, const QString &message, const QString &button, QObject *,
               std::function<void()> closed) override;
    void question(const QString &, const QString &, const QString &, const QString &, QObject *,
                  Answered answered) override
    {
        answered(false);
    }
    void chooseFolder(const Chooser &, QObject *, Chosen chosen) override { chosen(std::nullopt); }
    void chooseFile(const Chooser &, QObject *, Chosen chosen) override { chosen(std::nullopt); }
    void chooseSaveFile(const Chooser &, const QString &, QObject *, Chosen chosen) override
    {
        chosen(std::nullopt);
    }

    // The message of the last alert, empty when none was shown.
    const QString &lastMessage() const { return mLastMessage; }

private:
    QString mLastMessage;
};
