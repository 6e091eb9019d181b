/*
 * Turns posts on the default notification centre into text lines, and waits for them by running
 * the event loop. The constructor ties its observers to mContext, so none can call into a recorder
 * that has been destroyed.
 */
#include "NotificationRecorder.h"

#include "OmvoNotificationCenter.h"

#include <QCoreApplication>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

NotificationRecorder::NotificationRecorder()
{
    const std::pair<const char *, const char *> kinds[] = {
        {OmvoDeviceAddedNotification, "added"},
        {OmvoDeviceRemovedNotification, "removed"},
        {OmvoButtonPressedNotification, "pressed"},
        {OmvoButtonReleasedNotification, "released"},
    };
    for (const auto &[name, kind] : kinds) {
        const QString label = QLatin1String(kind);
        OmvoNotificationCenter::defaultCenter().addObserver(
            QLatin1String(name),
            [this, label](const OmvoNotification &note) {
                // One post from another thread makes this false for good; clear() does not reset
                // it.
                mAllOnMainThread = mAllOnMainThread && QThread::currentThread() ==
                                                           QCoreApplication::instance()->thread();
                mSeen << QStringLiteral("%1 %2 %3").arg(label, note.deviceName()).arg(note.usage());
            },
            &mContext);
    }
}

bool NotificationRecorder::waitFor(int count)
{
    // Extra notifications also satisfy the wait, so callers compare seen() for an exact match.
    return waitUntil([&] { return mSeen.size() >= count; });
}

void NotificationRecorder::settle()
{
    QTest::qWait(150);
}

bool waitUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 2000);
}
