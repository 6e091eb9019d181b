#pragma once

#include <QSocketNotifier>

#include <memory>

// Lets go of a socket notifier from the event loop, since it may be dropped by code that its own
// activation runs. It is silenced at once, so nothing reaches an owner that is already gone.
struct LaterDeleter
{
    void operator()(QSocketNotifier *notifier) const
    {
        notifier->setEnabled(false);
        QObject::disconnect(notifier, nullptr, nullptr, nullptr);
        notifier->deleteLater();
    }
};
using LaterNotifier = std::unique_ptr<QSocketNotifier, LaterDeleter>;
