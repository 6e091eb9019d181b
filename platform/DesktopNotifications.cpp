/*
 * Caches whether a notification server can be reached, kept current by watching its bus name, and
 * sends messages as asynchronous D-Bus calls. The id in the server's reply becomes the key under
 * which the action handler waits. Later signals carry that id: a token is stored beside the
 * handler, and an action or the closing removes both.
 */
#include "DesktopNotifications.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString service()
{
    return QLatin1String(DesktopNotifications::kService);
}

// Both questions go to the bus itself, not to the notification server, so a server that hangs does
// not delay the answer.
bool serverRuns()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(service()))
        return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service());
}

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent)
    : QObject(parent), mWatcher(service(), QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration |
                                    QDBusServiceWatcher::WatchForUnregistration)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    connect(&mWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            [this] { setAvailable(true); });
    // A server that left may still be one the bus can start on demand, so the state is worked out
    // anew rather than set to false.
    connect(&mWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setAvailable(serverRuns()); });
    bus.connect(service(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(service(), kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(activationToken(uint, QString)));
    bus.connect(service(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
    // Asked after the watcher is connected, so that a server appearing meanwhile is not missed.
    mAvailable = serverRuns();
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::setAvailable(bool available)
{
    if (available == mAvailable)
        return;
    mAvailable = available;
    emit availableChanged(available);
}

bool DesktopNotifications::notify(const QString &summary, const QString &body,
                                  const QList<Action> &actions, ActionHandler onAction)
{
    if (!mAvailable)
        return false;
    QStringList actionList;
    // The protocol takes a flat list of keys and labels in turn: two actions give four strings.
    for (const Action &action : actions)
        actionList << action.key << action.label;
    // The icon and the entry are the installed desktop entry's, so the server shows the
    // program's name and icon and can group its messages.
    const QString entry = QGuiApplication::desktopFileName();
    const QVariantMap hints{{QStringLiteral("desktop-entry"), entry}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(service(), kPath, kInterface, QStringLiteral("Notify"));
    // The 0 replaces no earlier message and the -1 leaves the expiry to the server; the explicit
    // types give the call the D-Bus signature it needs.
    call << QGuiApplication::applicationDisplayName() << uint(0) << entry << summary << body
         << actionList << hints << int(-1);
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, onAction = std::move(onAction)] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    Log::warning(QStringLiteral("The notification server did not take a "
                                                "message: %1")
                                     .arg(reply.error().message()));
                    return;
                }
                // The id is known only now. Without a handler nothing is stored, so later signals
                // for the id find no entry.
                if (onAction)
                    mHandlers.insert(reply.value(), onAction);
            });
    // True means only that the call was sent; a refusal arrives later and is logged.
    return true;
}

void DesktopNotifications::activationToken(uint id, const QString &token)
{
    // It comes just before the action it belongs to.
    if (mHandlers.contains(id))
        mTokens.insert(id, token);
}

void DesktopNotifications::actionInvoked(uint id, const QString &key)
{
    // Taking both entries out before the call means a repeated action finds an empty handler and
    // does nothing.
    const ActionHandler handler = mHandlers.take(id);
    const QString token = mTokens.take(id);
    if (handler)
        handler(key, token);
}

void DesktopNotifications::notificationClosed(uint id, uint)
{
    // A message closed without an action would otherwise leave its handler behind; after an action
    // there is nothing left to remove.
    mHandlers.remove(id);
    mTokens.remove(id);
}
