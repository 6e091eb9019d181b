#include "OmvoNotificationCenter.h"

#include <QObject>

#include <vector>

OmvoNotificationCenter &OmvoNotificationCenter::defaultCenter()
{
    static OmvoNotificationCenter center;
    return center;
}

int OmvoNotificationCenter::addObserver(const QString &name, Observer observer, QObject *context)
{
    const int id = ++mLastId;
    mObservers.emplace(id, Entry{name, std::move(observer)});
    if (context)
        QObject::connect(context, &QObject::destroyed, [this, id] { removeObserver(id); });
    return id;
}

void OmvoNotificationCenter::removeObserver(int id)
{
    mObservers.erase(id);
}

void OmvoNotificationCenter::postNotificationName(const QString &name,
                                                  const OmvoNotification &object)
{
    // Observers may join or leave while one runs: those that join hear the next post, those
    // that leave are not called any more.
    std::vector<int> ids;
    for (const auto &[id, entry] : mObservers) {
        if (entry.name == name)
            ids.push_back(id);
    }
    for (int id : ids) {
        auto it = mObservers.find(id);
        if (it == mObservers.end())
            continue;
        const Observer observer = it->second.observer; // survives its own removal
        observer(object);
    }
}
