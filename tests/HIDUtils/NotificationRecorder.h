#pragma once

#include "OmvoNotification.h"

#include <QObject>
#include <QStringList>

#include <functional>

// Observes the four device notifications on the default centre and writes each down as
// "<kind> <deviceName> <usage>", for example "pressed OMVO-USB 233".
class NotificationRecorder
{
public:
    NotificationRecorder();

    const QStringList &seen() const { return mSeen; }
    void clear() { mSeen.clear(); }
    // Runs the event loop until at least count notifications were seen, or two seconds passed.
    bool waitFor(int count);
    // Runs the event loop a little, so that what would arrive has arrived.
    static void settle();
    // Whether every notification was posted on the thread that runs the event loop.
    bool allOnMainThread() const { return mAllOnMainThread; }

private:
    QObject mContext; // its end removes the observers
    QStringList mSeen;
    bool mAllOnMainThread = true;
};

// Runs the event loop until done() holds, or two seconds passed; returns done().
bool waitUntil(const std::function<bool()> &done);
