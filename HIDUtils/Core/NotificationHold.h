#pragma once

#include "OmvoNotification.h"

#include <QString>

#include <cstdint>
#include <deque>

// Keeps device notifications back while the program is in a modal moment (a modal dialog, a
// sheet, a blocking operation), and posts them in their order once the last moment has ended
// and the event loop runs again. A device keeps at most 10 button events, the oldest, as its
// queue would; its added and removed notifications are always kept.
class NotificationHold
{
public:
    static NotificationHold &instance();

    void begin();
    void end();
    bool isHolding() const { return mDepth > 0; }
    // Posts now, or keeps it while a modal moment lasts. source tells the devices apart.
    void post(uint64_t source, const char *name, const OmvoNotification &object);
    // Forgets what is held (the service stops).
    void clear();

    static constexpr int kDeviceQueueDepth = 10;

private:
    struct Held
    {
        uint64_t source;
        const char *name; // one of the four notification names
        OmvoNotification object;
    };
    static bool isButton(const char *name);
    int heldButtons(uint64_t source) const;
    void deliverLater();
    void deliver();

    std::deque<Held> mHeld;
    int mDepth = 0;
    bool mDeliveryDue = false;
};
