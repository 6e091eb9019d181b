#pragma once

#include <QString>

#include <optional>

// Every modal alert, question and file chooser of the programs goes through this interface, so
// that tests can answer them without windows. Callers pass the texts translated where they are
// written (tr()); an implementation shows them as given, brings the application to the front
// first and marks the dialog as a modal moment (ModalMoment).
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A message with one button; without a button text it is the translated "OK".
    virtual void alert(const QString &title, const QString &message,
                       const QString &button = QString()) = 0;
    // True when the user chose the yes button.
    virtual bool question(const QString &title, const QString &message, const QString &yes,
                          const QString &no) = 0;

    // The choosers answer the chosen path, or nothing when the user cancelled. `prompt` is the
    // text of the confirm button, `message` a line above the list, `folder` where it opens.
    struct Chooser
    {
        QString prompt;
        QString message;
        QString folder;
        // Files shown and offered, as a name filter ("MP3 (*.mp3)"); empty for every file.
        QString nameFilter = {};
    };
    virtual std::optional<QString> chooseFolder(const Chooser &chooser) = 0;
    virtual std::optional<QString> chooseFile(const Chooser &chooser) = 0;
    // The save chooser does not ask about replacing an existing file: the caller, which settles
    // the final name, does. `fileName` is the name it proposes.
    virtual std::optional<QString> chooseSaveFile(const Chooser &chooser,
                                                  const QString &fileName) = 0;
};
