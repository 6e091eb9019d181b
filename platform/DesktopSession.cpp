/*
 * Judges the session from two sources: the platform plugin, known once the application object
 * exists, and the environment, which can be read before that.
 */
#include "DesktopSession.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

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
    // Either sign is enough: with XDG_SESSION_TYPE unset, a WAYLAND_DISPLAY of "wayland-0" still
    // counts.
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void DesktopSession::preferNativePlatform()
{
    // A variable that is set but empty counts as no choice by the user.
    if (isWaylandSession() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

Display *DesktopSession::x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
