// An X11 application that takes pastes the way toolkits do: on Ctrl+V it asks the clipboard's
// owner for the list of formats, then for the text, and inserts it when the text arrives, some
// time after the key. It prints what happens to it, a line each, in order:
//   ready                  its window has the keyboard focus
//   paste <text>           the clipboard's text arrived and was inserted
//   key Return             a Return arrived
// Options: --delay MS (between Ctrl+V and the first request, as a busy application takes;
// default 0), --no-fetch (ignores Ctrl+V). Ends when its standard input closes. There is no
// window manager: as one would, it takes the focus back when nobody has it (another program's
// window that had it has gone).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Atoms
{
    Atom clipboard, targets, utf8, property;
};

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string propertyText(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 65536, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return {};
    std::string text(reinterpret_cast<const char *>(data), count * (format / 8));
    XFree(data);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    int delayMs = 0;
    bool fetch = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--delay") && i + 1 < argc)
            delayMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-fetch"))
            fetch = false;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "paste-target: no X display\n");
        return 1;
    }
    const Atoms atoms{
        XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "TARGETS", False),
        XInternAtom(display, "UTF8_STRING", False), XInternAtom(display, "PASTE_TARGET", False)};
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == FocusIn)
            break;
    }
    say("ready");

    // When the paste's first request is due; none is while the time is the epoch.
    Clock::time_point fetchAt{};
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_v && (event.xkey.state & ControlMask) && fetch)
                    fetchAt = Clock::now() + std::chrono::milliseconds(delayMs);
                else if (key == XK_Return)
                    say("key Return");
            } else if (event.type == SelectionNotify && event.xselection.property != None) {
                if (event.xselection.target == atoms.targets) {
                    XDeleteProperty(display, window, atoms.property);
                    XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.property, window,
                                      event.xselection.time);
                } else if (event.xselection.target == atoms.utf8) {
                    say("paste " + propertyText(display, window, atoms.property));
                }
            }
        }
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display))
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        if (fetchAt != Clock::time_point{} && Clock::now() >= fetchAt) {
            fetchAt = {};
            XConvertSelection(display, atoms.clipboard, atoms.targets, atoms.property, window,
                              CurrentTime);
            XFlush(display);
        }
        // Wakes for the X server, the end of standard input, or a fetch that is due.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        FD_SET(STDIN_FILENO, &readable);
        timeval wait{0, 10000};
        if (select(fd + 1, &readable, nullptr, nullptr, &wait) > 0 &&
            FD_ISSET(STDIN_FILENO, &readable)) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
