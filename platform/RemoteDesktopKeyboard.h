#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <functional>

// Types text into the application in front through the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop of xdg-desktop-portal): the way a Wayland desktop lets
// a program send keys, with the user's consent. The consent is asked once, when the first text
// is typed, and holds while the portal's session lasts (this run of the program, or until the
// desktop ends it). Every call is asynchronous. Main thread only.
class RemoteDesktopKeyboard : public QObject
{
    Q_OBJECT

public:
    using Typed = std::function<void(bool typed)>;

    explicit RemoteDesktopKeyboard(QObject *parent = nullptr);
    ~RemoteDesktopKeyboard() override;

    // Whether the desktop's portal offers a remote keyboard; known shortly after the start.
    bool offered() const { return mOffered; }

    // Types `text`, then with thenReturn the Return key; `typed` tells whether it happened
    // (false when the user refused, the portal failed, or it is not offered).
    void type(const QString &text, bool thenReturn, Typed typed);

    // The keysym that types a character: Latin-1 ones are their own, others are Unicode
    // keysyms.
    static quint32 keysymOf(char32_t character);

signals:
    void offeredChanged(bool offered);

private slots:
    void response(uint code, const QVariantMap &results);
    void sessionClosed();

private:
    struct Text
    {
        QString text;
        bool thenReturn;
        Typed typed;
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
    void startSession();
    void request(Step step, const QString &method, QList<QVariant> arguments, QVariantMap options);
    void fail(const QString &why);
    void typeWaiting();
    void pressAndRelease(quint32 keysym);

    bool mOffered = false;
    Step mStep = Step::None;
    QDBusObjectPath mSession;
    QString mRequestPath;
    quint64 mTokens = 0;
    std::deque<Text> mWaiting;
};
