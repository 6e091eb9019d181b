#pragma once

#include <QObject>
#include <QString>

#include <functional>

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
    // A message under its own title through the notification server alone; false when there
    // is none.
    bool tell(const QString &title, const QString &message);
    void offerLink(const QString &text);
    // A message with one action, which brings the program to the front and runs `action`;
    // false when there is no notification server to show it.
    bool offer(const QString &message, const QString &actionLabel, std::function<void()> action);

private:
    void copyWhenActive(const QString &text, const QString &activationToken);
    static void useActivationToken(const QString &token);
    void copy(const QString &text);

    OmvoTabController &mTab;
    DesktopNotifications &mNotifications;
};
