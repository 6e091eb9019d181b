#pragma once

#include "OmvoHIDUtilsExport.h"
#include "OmvoNotification.h"

#include <QString>

#include <functional>
#include <map>

class QObject;

// The process's notification centre for device notifications. Observers join by name, with
// no sender filter; posting is synchronous, so every observer has run when post returns. It is
// used on the thread that started the device service (the main thread) only, without locks.
class OMVO_HIDUTILS_EXPORT OmvoNotificationCenter
{
public:
    using Observer = std::function<void(const OmvoNotification &)>;

    static OmvoNotificationCenter &defaultCenter();

    // Calls observer for every notification of this name until removeObserver(id), or until
    // context (when given) is destroyed. Returns the id.
    int addObserver(const QString &name, Observer observer, QObject *context = nullptr);
    void removeObserver(int id);
    void postNotificationName(const QString &name, const OmvoNotification &object);

private:
    OmvoNotificationCenter() = default;

    struct Entry
    {
        QString name;
        Observer observer;
    };
    std::map<int, Entry> mObservers; // by id, so in the order they joined
    int mLastId = 0;
};
