#pragma once

#include "Dialogs.h"

// The dialogs of the command line: nobody answers them. An alert's message is kept for the
// command to report; questions are answered no and choosers cancelled.
class ConsoleDialogs : public Dialogs
{
public:
    void alert(const QString &title, const QString &message, const QString &button) override;
    bool question(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    std::optional<QString> chooseFolder(const Chooser &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const Chooser &) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const Chooser &, const QString &) override
    {
        return std::nullopt;
    }

    // The message of the last alert, empty when none was shown.
    const QString &lastMessage() const { return mLastMessage; }

private:
    QString mLastMessage;
};
