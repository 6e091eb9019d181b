#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Every alert, question and file chooser of the programs goes through this interface, so that
// tests can answer them without windows. Callers pass the texts translated where they are
// written (tr()); an implementation shows them as given, brings the application to the front
// first and marks the time the dialog is open as a modal moment (ModalMoment). Nothing waits
// for the user: each call returns at once, and the answer comes later, on the caller's thread,
// unless `context` has gone by then, or the program's quit closed the dialog (the program is
// ending: nothing goes on). An implementation may answer before the call returns.
class Dialogs
{
public:
    using Answered = std::function<void(bool yes)>;
    // The chosen path, or nothing when the user cancelled.
    using Chosen = std::function<void(const std::optional<QString> &path)>;

    virtual ~Dialogs() = default;

    // A message with one button; without a button text it is the translated "OK". `closed`
    // runs once the user has closed it.
    virtual void alert(const QString &title, const QString &message, const QString &button,
                       QObject *context, std::function<void()> closed) = 0;
    void alert(const QString &title, const QString &message, const QString &button = QString())
    {
        alert(title, message, button, nullptr, [] {});
    }
    // `answered` hears true when the user chose the yes button.
    virtual void question(const QString &title, const QString &message, const QString &yes,
                          const QString &no, QObject *context, Answered answered) = 0;

    // `prompt` is the text of the confirm button, `message` a line above the list, `folder`
    // where it opens.
    struct Chooser
    {
        QString prompt;
        QString message;
        QString folder;
        // Files shown and offered, as a name filter ("MP3 (*.mp3)"); empty for every file.
        QString nameFilter = {};
    };
    virtual void chooseFolder(const Chooser &chooser, QObject *context, Chosen chosen) = 0;
    virtual void chooseFile(const Chooser &chooser, QObject *context, Chosen chosen) = 0;
    // The save chooser does not ask about replacing an existing file: the caller, which settles
    // the final name, does. `fileName` is the name it proposes.
    virtual void chooseSaveFile(const Chooser &chooser, const QString &fileName, QObject *context,
                                Chosen chosen) = 0;
};
