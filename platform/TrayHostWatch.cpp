/*
 * Joins two independent sources, the StatusNotifier watcher on the session bus and the X11 tray
 * selection, into one answer. The constructor subscribes to both, reads the X11 state and then
 * asks the watcher; later changes come in through askWatcher(), the unregistration handler or
 * nativeEventFilter(). The setters store a source's state and let update() compare the joined
 * answer before and after. Until the watcher's side is known, X11 changes are stored in silence,
 * so that firstLook() speaks for both sources.
 */
#include "TrayHostWatch.h"

#include "DesktopSession.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TrayHostWatch::TrayHostWatch(QObject *parent)
    : QObject(parent), mWatcher(kWatcher, QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration |
                                    QDBusServiceWatcher::WatchForUnregistration)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    connect(&mWatcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatch::askWatcher);
    connect(&mWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setStatusNotifierHost(false); });
    // Either signal just leads to a new question: one host leaving does not mean that none is
    // left.
    for (const char *change : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(kWatcher, kWatcherPath, kWatcher, QLatin1String(change), this,
                    SLOT(askWatcher()));
    // Must come before askWatcher(): without a watcher that call settles at once, and the first
    // look must already include the X11 tray. settled() is then true when the constructor returns.
    watchXEmbedTray();
    askWatcher();
}

TrayHostWatch::~TrayHostWatch()
{
    // The event number is 0 or more only when the filter was installed. The application object may
    // be gone by now.
    if (mXFixesEvent >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayHostWatch::askWatcher()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // No bus or no watcher is an answer too: it means no host, and it settles the first look.
    if (!bus || !bus->isServiceRegistered(kWatcher)) {
        setStatusNotifierHost(false);
        return;
    }
    // A running watcher is not enough, because it can run with no host registered; its property
    // tells.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Only the latest question counts: answers may cross a change of the watcher.
    const quint64 question = ++mQuestion;
    auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, question] {
        pending->deleteLater();
        // If question 1 is still open when a signal leads to question 2, the answer to 1 is
        // dropped and the answer to 2 decides.
        if (question != mQuestion)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        if (reply.isError())
            Log::warning(
                QStringLiteral("The tray watcher did not answer: %1").arg(reply.error().message()));
        // An error counts as no host, so the first look is settled even when the watcher fails.
        setStatusNotifierHost(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatch::setStatusNotifierHost(bool present)
{
    // Must be read before the field changes. With an XEmbed tray present, losing the
    // StatusNotifier host leaves the answer true before and after, and no signal is sent.
    const bool before = available();
    mStatusNotifierHost = present;
    update(before);
}

void TrayHostWatch::setXEmbedTray(bool present)
{
    const bool before = available();
    mXEmbedTray = present;
    if (mSettled)
        update(before);
}

void TrayHostWatch::update(bool before)
{
    if (!mSettled) {
        // Set before the signal, so that a slot that asks settled() gets true.
        mSettled = true;
        emit firstLook(available());
        return;
    }
    if (before != available())
        emit availableChanged(available());
}

// The XEmbed tray owns the selection _NET_SYSTEM_TRAY_S<screen>; XFixes says when its owner
// changes.
void TrayHostWatch::watchXEmbedTray()
{
    Display *display = DesktopSession::x11Display();
    int error = 0;
    if (!display || !XFixesQueryExtension(display, &mXFixesEvent, &error)) {
        // The failed query may have left a number here; -1 tells the destructor that no filter was
        // installed.
        mXFixesEvent = -1;
        return;
    }
    const int screen = DefaultScreen(display);
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    // False makes the atom even when no tray has used it yet, so a tray that starts later is
    // noticed.
    mTraySelection = XInternAtom(display, selection.constData(), False);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Asked for before the owner is read: a change in between then arrives as an event instead of
    // being lost.
    XFixesSelectSelectionInput(display, RootWindow(display, screen), mTraySelection,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    mXEmbedTray = XGetSelectionOwner(display, mTraySelection) != None;
    XFlush(display);
}

bool TrayHostWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client and is masked off: with a first XFixes
    // event of 87, both 0x57 and 0xd7 match.
    if ((event->response_type & ~0x80) != mXFixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(message);
    // A destroyed owner window or a closed client comes with another subtype and counts as no
    // tray, as does a new owner of none.
    if (notify->selection == mTraySelection)
        setXEmbedTray(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                      notify->owner != XCB_NONE);
    // The event is passed on even when it was used, since other filters may need it.
    return false;
}
