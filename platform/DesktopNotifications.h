#pragma once

#include <QDBusServiceWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Messages through the desktop's notification server (org.freedesktop.Notifications on the
// session bus): with the program's icon, and with actions the user can choose. When the user
// chooses one, the server may first hand over an activation token (Desktop Notifications 1.2),
// which lets the program take the keyboard focus on Wayland; the handler gets both. Every call
// is asynchronous: a notification server that hangs never holds the program. Main thread only.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    struct Action
    {
        QString key;
        QString label;
    };
    using ActionHandler = std::function<void(const QString &key, const QString &activationToken)>;

    static constexpr const char *kService = "org.freedesktop.Notifications";

    explicit DesktopNotifications(QObject *parent = nullptr);
    ~DesktopNotifications() override;

    // Whether a notification server runs or can be started by the bus.
    bool available() const { return mAvailable; }

    // Shows a message; false when there is no notification server to show it.
    bool notify(const QString &summary, const QString &body, const QList<Action> &actions = {},
                ActionHandler onAction = {});

signals:
    void availableChanged(bool available);

private slots:
    void actionInvoked(uint id, const QString &key);
    void activationToken(uint id, const QString &token);
    void notificationClosed(uint id, uint reason);

private:
    void setAvailable(bool available);

    QDBusServiceWatcher mWatcher;
    bool mAvailable = false;
    QHash<uint, ActionHandler> mHandlers;
    QHash<uint, QString> mTokens;
};
