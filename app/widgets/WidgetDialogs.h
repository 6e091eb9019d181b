#pragma once

#include "Dialogs.h"

// The dialogs of the programs as Qt windows: each one brings the application to the front,
// translates its texts (the English text is the key) and runs as a modal moment.
class WidgetDialogs : public Dialogs
{
public:
    void alert(const QString &title, const QString &message, const QString &button) override;
    bool question(const QString &title, const QString &message, const QString &yes,
                  const QString &no) override;
    std::optional<QString> chooseFolder(const Chooser &chooser) override;
    std::optional<QString> chooseFile(const Chooser &chooser) override;
    std::optional<QString> chooseSaveFile(const Chooser &chooser, const QString &fileName) override;
};
