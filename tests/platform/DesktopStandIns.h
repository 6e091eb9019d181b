#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <functional>

// The desktop's session services that these machines lack (tests/support/desktop-standins):
// a notification server, a tray host's watcher, the RemoteDesktop portal, on the test's private
// session bus, as a process of its own that dies with the test. What they hear is kept as JSON
// objects, one per call. On a real desktop, another program that speaks the same lines listens
// to what the desktop's own services are told (tests/support/gnome/listen).
class DesktopStandIns
{
public:
    static QString standIns();

    // Starts them (--notifications, --tray, --portal, --refuse) and waits until their names
    // are owned, or until `program` says it is ready; started() says whether they got there.
    explicit DesktopStandIns(const QStringList &services, const QString &program = standIns());
    ~DesktopStandIns();
    DesktopStandIns(const DesktopStandIns &) = delete;
    DesktopStandIns &operator=(const DesktopStandIns &) = delete;

    bool started() const { return mStarted; }
    // Runs the event loop until a call that `matches` has been heard, at most `limit` ms; the
    // call, or an empty object.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &matches, int limit = 10000);
    // Every call heard of `event` ("notify", "item", "portal", "key").
    QList<QJsonObject> heard(const QString &event);
    // Runs the event loop until `count` calls of `event` have been heard, at most `limit` ms.
    bool waitForCount(const QString &event, qsizetype count, int limit = 10000);
    // The user chose action `key` of notification `id`; the server hands over `token` first.
    void invoke(int id, const QString &key, const QString &token);

private:
    void readLines();

    QProcess mProcess;
    QList<QJsonObject> mHeard;
    bool mStarted = false;
};
