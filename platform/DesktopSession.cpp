#include "DesktopSession.h"

#include <QGuiApplication>

DesktopSession::Kind DesktopSession::current()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("wayland"))
        return Kind::Wayland;
    if (platform == QLatin1String("xcb"))
        return isWaylandSession() ? Kind::XWayland : Kind::X11;
    return Kind::Other;
}

bool DesktopSession::isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void DesktopSession::preferNativePlatform()
{
    if (isWaylandSession() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}
