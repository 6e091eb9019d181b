/*
 * Counts nested modal moments and decides whether a notification goes straight to the default
 * centre or into a queue. The queue is emptied from the event loop after the outermost moment has
 * ended; what arrives before that joins its tail, so the order is kept.
 */
#include "NotificationHold.h"

#include "OmvoNotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

NotificationHold &NotificationHold::instance()
{
    static NotificationHold hold;
    return hold;
}

void NotificationHold::begin()
{
    ++mDepth;
}

void NotificationHold::end()
{
    if (mDepth == 0)
        return;
    if (--mDepth == 0 && !mHeld.empty())
        deliverLater();
}

bool NotificationHold::isButton(const char *name)
{
    return name == OmvoButtonPressedNotification || name == OmvoButtonReleasedNotification;
}

int NotificationHold::heldButtons(uint64_t source) const
{
    return static_cast<int>(std::count_if(mHeld.begin(), mHeld.end(), [&](const Held &held) {
        return held.source == source && isButton(held.name);
    }));
}

void NotificationHold::post(uint64_t source, const char *name, const OmvoNotification &object)
{
    // Held ones go first, so nothing overtakes them while they wait for delivery.
    if (!isHolding() && mHeld.empty()) {
        OmvoNotificationCenter::defaultCenter().postNotificationName(QLatin1String(name), object);
        return;
    }
    // Only this device's button events count: with 10 of them held the 11th is dropped, while an
    // added or removed notification still gets in.
    if (isButton(name) && heldButtons(source) >= kDeviceQueueDepth)
        return;
    mHeld.push_back({source, name, object});
    if (!isHolding())
        deliverLater();
}

void NotificationHold::clear()
{
    mHeld.clear();
}

void NotificationHold::deliverLater()
{
    // One pending timer is enough, since deliver goes on until the queue is empty or a new moment
    // begins.
    if (mDeliveryDue)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        deliver();
        return;
    }
    mDeliveryDue = true;
    QTimer::singleShot(0, app, [this] {
        mDeliveryDue = false;
        deliver();
    });
}

void NotificationHold::deliver()
{
    // An observer may begin another modal moment; what is left then waits for its end.
    while (!isHolding() && !mHeld.empty()) {
        // Taken out before posting, because an observer may call clear or post and so change the
        // queue.
        Held held = std::move(mHeld.front());
        mHeld.pop_front();
        OmvoNotificationCenter::defaultCenter().postNotificationName(QLatin1String(held.name),
                                                                     held.object);
    }
}
