#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// What the programs ask of the desktop: a new e-mail message with attachments, the trash,
// opening a file in its default application, the clipboard, and key presses sent to the
// application in front. Main thread only (the clipboard and the key presses need the GUI).
class DesktopServices
{
public:
    DesktopServices() = delete;

    // Starts `xdg-email --attach FILE ...` without waiting for the mail program. A path that
    // is not a readable file is logged and left out. Returns 0 when the command started, else
    // an error code; when the command later ends with a nonzero status (no usable mail
    // program: 3) that status is logged.
    static int attachFiles(const QStringList &paths);

    // Moves a file to the freedesktop trash. False (and the reason in *error) when it cannot.
    static bool moveToTrash(const QString &path, QString *error = nullptr);

    // Opens a file, or a web address, in the desktop's default application for its type
    // (xdg-open); false when that cannot be started.
    static bool openWithDefaultApplication(const QString &path);

    // Replaces the clipboard's content with plain text.
    static void setClipboardText(const QString &text);
    // The same, then tells whether the desktop took it: a Wayland compositor refuses the
    // clipboard of a program without the keyboard focus (GNOME's does), and only the selection
    // read back after its answer says so. `taken` runs later on the event loop, unless
    // `context` is gone by then.
    static void copyText(const QString &text, QObject *context, std::function<void(bool)> taken);

    // Ctrl+V, and Return, sent to the application in front through XTest. Where that is not
    // possible (Wayland, Xwayland, no XTest) nothing is sent, a log line says why, and false is
    // returned. Through Xwayland the keys would reach X11 clients only, never the Wayland
    // application in front, and XTest would say nothing of it.
    static bool sendPaste();
    static bool sendReturn();
    // Pastes the clipboard into the application in front: Ctrl+V once the keyboard focus has
    // settled on another program's window (a window of ours that just closed leaves it nowhere
    // for a moment), then, with thenReturn, Return once that application has fetched the text:
    // on X11 a paste is asynchronous, and a Return sent at once lands before the text. Each wait
    // lasts a second at most. Returns at once; false when no key can be sent on this desktop.
    static bool pasteIntoFront(bool thenReturn);
};
