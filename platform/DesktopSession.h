#pragma once

typedef struct _XDisplay Display;

// What kind of graphical session the program runs in, which decides how a link reaches the
// application in front: on X11 keys can be sent to it; an X11 client on a Wayland session
// (Xwayland) reaches only the other X11 clients; a Wayland client reaches none, and may set the
// clipboard only while it has the keyboard focus.
class DesktopSession
{
public:
    enum class Kind
    {
        X11,
        XWayland, // an X11 client of a Wayland session
        Wayland,
        Other, // no desktop (offscreen, a test)
    };

    DesktopSession() = delete;

    // From the platform plugin and the session's environment; needs the application object.
    static Kind current();
    // The X11 display of an X11 client (also under Xwayland); none elsewhere.
    static Display *x11Display();
    // Whether the session is a Wayland session, from its environment alone.
    static bool isWaylandSession();
    // Before the application object exists: on a Wayland session, unless the user chose a
    // platform plugin, the native Wayland one first and X11 as the fallback.
    static void preferNativePlatform();
};
