#pragma once

#include <QObject>
#include <QString>

class DesktopNotifications;
class OmvoTabController;

// The program's messages to the user, each shown once: through the desktop's notification
// server when there is one, else as a balloon of the tray item, and always into the log. A link
// that is on no clipboard is offered with a "Copy link" action, which brings the program to the
// front (with the activation token the server handed over) so that the desktop accepts its
// clipboard; "Link copied" is said only once the desktop took it.
class UserMessages : public QObject
{
    Q_OBJECT

public:
    // How long a "Copy link" waits for the window to get the keyboard focus.
    static constexpr int kActivationWaitMs = 3000;

    UserMessages(OmvoTabController &tab, DesktopNotifications &notifications);

    void show(const QString &message);
    void offerLink(const QString &text);

private:
    void copyWhenActive(const QString &text, const QString &activationToken);
    void copy(const QString &text);

    OmvoTabController &mTab;
    DesktopNotifications &mNotifications;
};
