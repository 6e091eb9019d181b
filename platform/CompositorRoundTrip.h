#pragma once

#include <functional>

class QObject;

// Runs a function once the Wayland compositor has answered every request sent so far, and its
// answers have been handled: a request it refused (a clipboard set without the keyboard focus)
// has by then been cancelled. Elsewhere (X11 answers such requests at once) the function runs
// on the next turn of the event loop. Never blocks; nothing runs once `context` is gone. Main
// thread only.
class CompositorRoundTrip
{
public:
    CompositorRoundTrip() = delete;

    static void then(QObject *context, std::function<void()> done);
};
