#pragma once

#include <QObject>

#include <memory>

// Deletes a QObject from the event loop: a socket notifier may be dropped by code that its own
// activation runs.
struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
template <typename T> using LaterPtr = std::unique_ptr<T, LaterDeleter>;
