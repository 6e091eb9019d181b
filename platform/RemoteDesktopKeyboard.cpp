#include "RemoteDesktopKeyboard.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <xkbcommon/xkbcommon.h>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1;
// A portal answers a key at once; one that has not after this long is not typing.
constexpr int kKeyAnswerLimitMs = 5000;

// A handle token names the portal's request and session objects, which outlive a keyboard that
// gave up on them: unique for the whole process, not per keyboard.
QString newToken()
{
    static quint64 tokens = 0;
    return QStringLiteral("omvo%1").arg(++tokens);
}

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

QDBusMessage portalCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop, method);
}

} // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(QObject *parent)
    : QObject(parent), mPortalWatch(kPortal, bus(), QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&mPortalWatch, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (mTyping || (mStep != Step::None && mStep != Step::Ready))
            fail(QStringLiteral("the portal went away"), false);
        else if (mStep == Step::Ready)
            forgetSession(false);
    });
    probe();
}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard()
{
    forgetSession(true);
}

quint32 RemoteDesktopKeyboard::keysymOf(char32_t character)
{
    // A control character (a line feed, a tab) would move the focus or do worse.
    if (character < 0x20 || (character >= 0x7f && character < 0xa0))
        return XKB_KEY_NoSymbol;
    return xkb_utf32_to_keysym(character);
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
        typed(false);
        return;
    }
    mWaiting.push_back({text, thenReturn, std::move(typed)});
    advance();
}

// One text at a time, each checked against the layout just before: the user may have changed
// it while the desktop asked for consent. None is checked before the compositor has told its
// layout.
void RemoteDesktopKeyboard::advance()
{
    if (mTyping || layout().state() == KeyboardLayout::State::Waiting)
        return;
    refuseUntypable();
    if (mTyping || mWaiting.empty())
        return;
    if (mStep == Step::None)
        startSession();
    else if (mStep == Step::Ready)
        typeNext();
}

KeyboardLayout &RemoteDesktopKeyboard::layout()
{
    if (!mLayout) {
        mLayout = std::make_unique<KeyboardLayout>();
        connect(mLayout.get(), &KeyboardLayout::changed, this, &RemoteDesktopKeyboard::advance);
    }
    return *mLayout;
}

// A key the layout lacks is dropped by the compositor, the rest typed around the gap: such a
// text is not typed at all, and nobody is asked for consent for it.
void RemoteDesktopKeyboard::refuseUntypable()
{
    std::vector<Text> refused;
    for (auto it = mWaiting.begin(); it != mWaiting.end();) {
        const QString why = whyNotTypable(*it);
        if (why.isEmpty()) {
            ++it;
            continue;
        }
        // The text itself stays out of the log: whoever has the link can hear the recording.
        Log::warning(
            QStringLiteral("Not typing the link into the application in front: %1").arg(why));
        refused.push_back(std::move(*it));
        it = mWaiting.erase(it);
    }
    for (Text &text : refused)
        text.typed(false);
}

QString RemoteDesktopKeyboard::whyNotTypable(const Text &text) const
{
    const auto onLayout = [this](quint32 keysym) {
        // Without a Wayland compositor no layout is asked: on X11 the portal's backend (mutter's)
        // maps a keysym the layout lacks onto a spare keycode for the moment, so nothing is
        // dropped there (and this program types through XTest there anyway).
        return mLayout->state() == KeyboardLayout::State::NoCompositor || mLayout->types(keysym);
    };
    if (mLayout->state() == KeyboardLayout::State::Unknown)
        return QStringLiteral("the compositor did not tell its keyboard layout");
    for (const char32_t character : text.text.toUcs4()) {
        const quint32 keysym = keysymOf(character);
        if (keysym == XKB_KEY_NoSymbol)
            return QStringLiteral("it holds a control character");
        if (!onLayout(keysym))
            return QStringLiteral("the keyboard layout has no key for U+%1")
                .arg(QString::number(uint(character), 16).toUpper().rightJustified(4, u'0'));
    }
    if (text.thenReturn && !onLayout(XKB_KEY_Return))
        return QStringLiteral("the keyboard layout has no Return key");
    return {};
}

void RemoteDesktopKeyboard::startSession()
{
    request(Step::CreateSession, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), newToken()}});
}

// A portal request answers with a Response signal on a request object whose path follows from
// the caller's bus name and the handle token; it is listened to before the call is made.
void RemoteDesktopKeyboard::request(Step step, const QString &method, QList<QVariant> arguments,
                                    QVariantMap options)
{
    const QString token = newToken();
    QString sender = bus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!mRequestPath.isEmpty())
        bus().disconnect(kPortal, mRequestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(response(uint, QVariantMap)));
    mRequestPath = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
    bus().connect(kPortal, mRequestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(response(uint, QVariantMap)));
    mStep = step;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = portalCall(method);
    arguments << options;
    call.setArguments(arguments);
    auto *pending = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    const QString path = mRequestPath;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, method, path] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *pending;
        if (reply.isError() && path == mRequestPath)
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
        mSession = QDBusObjectPath(results.value(QStringLiteral("session_handle")).toString());
        bus().connect(kPortal, mSession.path(), kSession, QStringLiteral("Closed"), this,
                      SLOT(sessionClosed(QDBusMessage)));
        request(Step::SelectDevices, QStringLiteral("SelectDevices"),
                {QVariant::fromValue(mSession)}, {{QStringLiteral("types"), kKeyboard}});
        break;
    case Step::SelectDevices:
        // The consent: the portal asks the user now.
        request(Step::Start, QStringLiteral("Start"), {QVariant::fromValue(mSession), QString()},
                {});
        break;
    case Step::Start:
        if ((results.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0) {
            fail(QStringLiteral("the keyboard was not granted"));
            return;
        }
        mStep = Step::Ready;
        Log::info(QStringLiteral("The desktop allowed typing links into the application in "
                                 "front"));
        advance();
        break;
    default:
        break;
    }
}

void RemoteDesktopKeyboard::sessionClosed(const QDBusMessage &message)
{
    if (message.path() != mSession.path())
        return;
    if (mTyping || mStep != Step::Ready) {
        fail(QStringLiteral("the desktop ended the permission"), false);
        return;
    }
    Log::info(QStringLiteral("The desktop ended the permission to type links"));
    forgetSession(false);
}

void RemoteDesktopKeyboard::fail(const QString &why, bool closeSession)
{
    Log::warning(QStringLiteral("Cannot type the link into the application in front: %1").arg(why));
    forgetSession(closeSession);
    std::vector<Text> failed;
    if (mTyping)
        failed.push_back(std::move(*mTyping));
    mTyping.reset();
    for (Text &text : mWaiting)
        failed.push_back(std::move(text));
    mWaiting.clear();
    for (Text &text : failed)
        text.typed(false);
}

// Whatever the portal still answers about this session is ignored from here on.
void RemoteDesktopKeyboard::forgetSession(bool close)
{
    ++mKeySerial;
    if (!mRequestPath.isEmpty())
        bus().disconnect(kPortal, mRequestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(response(uint, QVariantMap)));
    mRequestPath.clear();
    if (!mSession.path().isEmpty()) {
        bus().disconnect(kPortal, mSession.path(), kSession, QStringLiteral("Closed"), this,
                         SLOT(sessionClosed(QDBusMessage)));
        if (close)
            bus().asyncCall(QDBusMessage::createMethodCall(kPortal, mSession.path(), kSession,
                                                           QStringLiteral("Close")));
    }
    mStep = Step::None;
    mSession = {};
}

void RemoteDesktopKeyboard::typeNext()
{
    mTyping = std::move(mWaiting.front());
    mWaiting.pop_front();
    mKeys.clear();
    for (const char32_t character : mTyping->text.toUcs4())
        mKeys.insert(mKeys.end(), {{keysymOf(character), 1}, {keysymOf(character), 0}});
    if (mTyping->thenReturn)
        mKeys.insert(mKeys.end(), {{XKB_KEY_Return, 1}, {XKB_KEY_Return, 0}});
    mNextKey = 0;
    sendKey();
}

// xdg-desktop-portal handles calls on threads of its own: two keys sent before the first is
// answered reach the compositor in either order (a press before its release, or not at all
// when a second press of the same key comes first). Each key goes once the one before has been
// answered, which the portal does after passing it on to its backend; nothing more comes back,
// so a key the compositor drops is kept out by the layout check instead.
void RemoteDesktopKeyboard::sendKey()
{
    if (mNextKey == mKeys.size()) {
        Text typed = std::move(*mTyping);
        mTyping.reset();
        typed.typed(true);
        advance();
        return;
    }
    const Key key = mKeys[mNextKey];
    QDBusMessage call = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(mSession) << QVariantMap() << int(key.keysym) << key.state;
    auto *pending = new QDBusPendingCallWatcher(bus().asyncCall(call, kKeyAnswerLimitMs), this);
    const quint64 serial = mKeySerial;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, serial] {
        pending->deleteLater();
        if (serial != mKeySerial)
            return;
        const QDBusPendingReply<> reply = *pending;
        if (reply.isError()) {
            fail(QStringLiteral("the portal did not take a key: %1").arg(reply.error().message()));
            return;
        }
        ++mNextKey;
        sendKey();
    });
}
