#pragma once

#include "OmvoNotification.h"

#include <QObject>

// The device service as the program sees it: its four notifications as signals, in the order
// the service posts them. The library's notification centre stays the interface it exports;
// this object is its one observer for the take, so that the take controller connects signals
// instead of keeping callbacks. Main thread only.
class DeviceEvents : public QObject
{
    Q_OBJECT

public:
    explicit DeviceEvents(QObject *parent = nullptr);

signals:
    void added(const OmvoNotification &notification);
    void removed(const OmvoNotification &notification);
    void pressed(const OmvoNotification &notification);
    void released(const OmvoNotification &notification);
};
