#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusServiceWatcher>
#include <QObject>

// Whether the desktop has a tray host to show the program's icon: a StatusNotifierItem host
// behind org.kde.StatusNotifierWatcher on the session bus (KDE Plasma, GNOME's AppIndicator
// extension, most panels), or on X11 an XEmbed system tray. Both are watched for the whole
// session: at login the program often starts before the panel, and a panel may restart. Main
// thread only.
class TrayHostWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit TrayHostWatch(QObject *parent = nullptr);
    ~TrayHostWatch() override;

    bool available() const { return mStatusNotifierHost || mXEmbedTray; }
    // Whether the first answer of the StatusNotifierItem watcher has come (or there is none).
    bool settled() const { return mSettled; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // Once, when the first look has been taken: whether a host was there.
    void firstLook(bool available);
    void availableChanged(bool available);

private slots:
    void askWatcher();

private:
    void setStatusNotifierHost(bool present);
    void setXEmbedTray(bool present);
    void update(bool before);
    void watchXEmbedTray();

    QDBusServiceWatcher mWatcher;
    bool mStatusNotifierHost = false;
    bool mXEmbedTray = false;
    bool mSettled = false;
    quint64 mQuestion = 0;
    // X11: the tray's selection and the XFixes event that says its owner changed.
    unsigned long mTraySelection = 0;
    int mXFixesEvent = -1;
};
