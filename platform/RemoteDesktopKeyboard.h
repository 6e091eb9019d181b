#pragma once

#include "KeyboardLayout.h"

#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDBusMessage;

// Types text into the application in front through the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop of xdg-desktop-portal): the way a Wayland desktop lets
// a program send keys, with the user's consent. The consent is asked once, when the first text
// is typed, and holds while the portal's session lasts (this run of the program, or until the
// desktop ends it). A text that the compositor's keyboard layout cannot type is not typed at
// all. Every call is asynchronous. Main thread only.
class RemoteDesktopKeyboard : public QObject
{
    Q_OBJECT

public:
    using Typed = std::function<void(bool typed)>;

    explicit RemoteDesktopKeyboard(QObject *parent = nullptr);
    ~RemoteDesktopKeyboard() override;

    // Whether the desktop's portal offers a remote keyboard; known shortly after the start.
    bool offered() const { return mOffered; }

    // Types `text`, then with thenReturn the Return key; `typed` tells whether every key of it
    // reached the desktop (false when the user refused, the layout lacks a character, the
    // portal failed or ended the session meanwhile, or it is not offered).
    void type(const QString &text, bool thenReturn, Typed typed);

    // The keysym that types a character: Latin-1 ones are their own, others the keysym that
    // layouts carry for them (EuroSign for the euro sign), else their Unicode keysym; none
    // (0) for control characters.
    static quint32 keysymOf(char32_t character);

signals:
    void offeredChanged(bool offered);

private slots:
    void response(uint code, const QVariantMap &results);
    void sessionClosed(const QDBusMessage &message);

private:
    struct Text
    {
        QString text;
        bool thenReturn;
        Typed typed;
    };
    struct Key
    {
        quint32 keysym;
        uint state;
    };
    enum class Step
    {
        None,
        CreateSession,
        SelectDevices,
        Start,
        Ready
    };

    void probe();
    void advance();
    KeyboardLayout &layout();
    void refuseUntypable();
    QString whyNotTypable(const Text &text) const;
    void startSession();
    void request(Step step, const QString &method, QList<QVariant> arguments, QVariantMap options);
    void fail(const QString &why, bool closeSession = true);
    void forgetSession(bool close);
    void typeNext();
    void sendKey();

    bool mOffered = false;
    Step mStep = Step::None;
    QDBusObjectPath mSession;
    QString mRequestPath;
    std::deque<Text> mWaiting;
    // Asked of the compositor at the first text only: most runs of the program type none.
    std::unique_ptr<KeyboardLayout> mLayout;
    QDBusServiceWatcher mPortalWatch;
    // The text being typed, its keys and the next one to send; a key is sent once the portal
    // has answered the one before, so that they reach the compositor in order.
    std::optional<Text> mTyping;
    std::vector<Key> mKeys;
    std::size_t mNextKey = 0;
    // Changes when typing stops, so that an answer to an earlier key is ignored.
    quint64 mKeySerial = 0;
};
