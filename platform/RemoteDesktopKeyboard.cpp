/*
 * Texts to type wait in a queue while a chain of portal requests (create a session, select
 * devices, start) runs, one step for each Response signal. type() fills the queue and starts the
 * chain when there is no session; response() moves the chain on and has the queue typed once the
 * session is ready. fail() closes what was opened, goes back to the beginning and answers the
 * waiting texts with false. mStep tells response() which request is being answered, and mSession
 * is the handle that the later calls must carry.
 */
#include "RemoteDesktopKeyboard.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// A bit in the portal's device masks: tested against what is offered and what was granted, and
// sent as the device type wanted.
constexpr uint kKeyboard = 1;
constexpr quint32 kReturnKeysym = 0xff0d;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

QDBusMessage portalCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop, method);
}

} // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(QObject *parent) : QObject(parent)
{
    probe();
}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard()
{
    if (mStep == Step::Ready)
        bus().asyncCall(QDBusMessage::createMethodCall(kPortal, mSession.path(), kSession,
                                                       QStringLiteral("Close")));
}

quint32 RemoteDesktopKeyboard::keysymOf(char32_t character)
{
    // For example é (U+00E9) stays 0xe9, while € (U+20AC) becomes 0x010020ac. The gap from 0x7f to
    // 0x9f holds control codes, which have no Latin-1 keysym.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    return 0x01000000 | character;
}

// The portal says which devices it can drive; a keyboard is what typing needs.
void RemoteDesktopKeyboard::probe()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kRemoteDesktop << QStringLiteral("AvailableDeviceTypes");
    auto *pending = new QDBusPendingCallWatcher(bus().asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        // An error counts as no keyboard. A mask of 3 has the keyboard bit and is an offer; a mask
        // of 2 is not.
        const bool offered =
            !reply.isError() && (reply.value().variant().toUInt() & kKeyboard) != 0;
        // mOffered starts as false, so a desktop without the portal causes no signal at all.
        if (offered == mOffered)
            return;
        mOffered = offered;
        emit offeredChanged(offered);
    });
}

void RemoteDesktopKeyboard::type(const QString &text, bool thenReturn, Typed typed)
{
    if (!mOffered) {
        // Here the callback runs before type() returns; for a text that waits for the session it
        // runs later, from the event loop.
        typed(false);
        return;
    }
    // Queued whatever the step, which keeps the texts in order. Between None and Ready nothing
    // more is done: the chain already under way will empty the queue.
    mWaiting.push_back({text, thenReturn, std::move(typed)});
    if (mStep == Step::Ready)
        typeWaiting();
    else if (mStep == Step::None)
        startSession();
}

void RemoteDesktopKeyboard::startSession()
{
    // The session has a token of its own besides the one request() adds. The first session takes
    // omvo1, its CreateSession request omvo2 and the SelectDevices request omvo3.
    request(Step::CreateSession, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), QStringLiteral("omvo%1").arg(++mTokens)}});
}

// A portal request answers with a Response signal on a request object whose path follows from
// the caller's bus name and the handle token; it is listened to before the call is made.
void RemoteDesktopKeyboard::request(Step step, const QString &method, QList<QVariant> arguments,
                                    QVariantMap options)
{
    const QString token = QStringLiteral("omvo%1").arg(++mTokens);
    // The path must be built just as the portal builds it: the bus name ":1.42" becomes "1_42",
    // which with token omvo2 gives /org/freedesktop/portal/desktop/request/1_42/omvo2.
    QString sender = bus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // One request is listened to at a time, so a late answer to an earlier one cannot be taken for
    // the answer to this step.
    if (!mRequestPath.isEmpty())
        bus().disconnect(kPortal, mRequestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(response(uint, QVariantMap)));
    mRequestPath = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
    bus().connect(kPortal, mRequestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(response(uint, QVariantMap)));
    // Set before the call goes out, since response() chooses its branch by it.
    mStep = step;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = portalCall(method);
    // The portal's methods take the options map as their last argument, after those of the method
    // itself.
    arguments << options;
    call.setArguments(arguments);
    auto *pending = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, method] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *pending;
        // This reply matters only when the call itself fails; the outcome of the request comes
        // through response().
        if (reply.isError())
            fail(QStringLiteral("%1: %2").arg(method, reply.error().message()));
    });
}

void RemoteDesktopKeyboard::response(uint code, const QVariantMap &results)
{
    if (code != 0) {
        fail(code == 1 ? QStringLiteral("the user did not allow it")
                       : QStringLiteral("the portal ended the request (%1)").arg(code));
        return;
    }
    switch (mStep) {
    case Step::CreateSession:
        // The handle comes as a string, but the calls that follow must pass it with the D-Bus type
        // of an object path.
        mSession = QDBusObjectPath(results.value(QStringLiteral("session_handle")).toString());
        bus().connect(kPortal, mSession.path(), kSession, QStringLiteral("Closed"), this,
                      SLOT(sessionClosed()));
        request(Step::SelectDevices, QStringLiteral("SelectDevices"),
                {QVariant::fromValue(mSession)}, {{QStringLiteral("types"), kKeyboard}});
        break;
    case Step::SelectDevices:
        // The consent: the portal asks the user now.
        request(Step::Start, QStringLiteral("Start"), {QVariant::fromValue(mSession), QString()},
                {});
        break;
    case Step::Start:
        // The devices granted are checked again, because what Start grants can differ from what
        // was asked for. Without the keyboard bit the session is of no use, and fail() closes it.
        if ((results.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0) {
            fail(QStringLiteral("the keyboard was not granted"));
            return;
        }
        mStep = Step::Ready;
        Log::info(QStringLiteral("The desktop allowed typing links into the application in "
                                 "front"));
        typeWaiting();
        break;
    // A successful answer that arrives in None or Ready belongs to no open step and changes
    // nothing.
    default:
        break;
    }
}

void RemoteDesktopKeyboard::sessionClosed()
{
    Log::info(QStringLiteral("The desktop ended the permission to type links"));
    // With the step back at None, the next type() makes a new session instead of sending keys to a
    // handle that has ended.
    mStep = Step::None;
    mSession = {};
}

void RemoteDesktopKeyboard::fail(const QString &why)
{
    Log::warning(QStringLiteral("Cannot type the link into the application in front: %1").arg(why));
    // The path is empty until CreateSession has been answered; before that there is no session to
    // close.
    if (!mSession.path().isEmpty())
        bus().asyncCall(QDBusMessage::createMethodCall(kPortal, mSession.path(), kSession,
                                                       QStringLiteral("Close")));
    mStep = Step::None;
    mSession = {};
    // The state is reset and the queue emptied before the callbacks run. A callback may call
    // type() again: its text then goes into the new queue and starts a new session, and this loop
    // is not disturbed.
    std::deque<Text> waiting;
    waiting.swap(mWaiting);
    for (Text &text : waiting)
        text.typed(false);
}

void RemoteDesktopKeyboard::typeWaiting()
{
    while (!mWaiting.empty()) {
        // Taken off the queue before its callback runs, so that a type() called from there, which
        // comes straight back into this method, cannot type the same text twice.
        Text text = std::move(mWaiting.front());
        mWaiting.pop_front();
        // UTF-32 joins surrogate pairs, so a character above U+FFFF is typed as one keysym and not
        // as two halves.
        for (const char32_t character : text.text.toUcs4())
            pressAndRelease(keysymOf(character));
        if (text.thenReturn)
            pressAndRelease(kReturnKeysym);
        text.typed(true);
    }
}

void RemoteDesktopKeyboard::pressAndRelease(quint32 keysym)
{
    // Sent in order on one connection, so the keys arrive in order; no answer is awaited (a
    // bus limits the answers a connection may wait for).
    for (const uint state : {1u, 0u}) {
        // State 1 presses the key and 0 releases it. The keysym goes as a signed and the state as
        // an unsigned 32-bit number, because D-Bus matches a call by its exact argument types.
        QDBusMessage call = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
        call << QVariant::fromValue(mSession) << QVariantMap() << int(keysym) << state;
        bus().send(call);
    }
}
