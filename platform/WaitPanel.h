#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QObject;

// How the program waits for a blocking operation (a login, an upload, a removal): the work
// runs on a worker thread while the user sees what is happening and may cancel it, and the
// caller hears of its end through `done`, on the caller's thread, with `finished` false when
// the user cancelled (the work has ended even then). Nothing waits: start() returns at once.
// The work must not touch windows, and must use only what it owns or shares: should `context`
// go first, the work is asked to end and `done` never runs. The cancel reaches it through
// WorkCancel. The programs with windows show an application-modal progress dialog as a modal
// moment; the command line runs the work where it is, and `done` before start() returns.
class WaitPanel
{
public:
    using Done = std::function<void(bool finished)>;

    virtual ~WaitPanel() = default;

    // The panel shows after showAfter: a short wait shows nothing, but takes no input either.
    virtual void start(const QString &text, std::function<void()> work,
                       std::chrono::milliseconds showAfter, QObject *context, Done done) = 0;
    void start(const QString &text, std::function<void()> work, QObject *context, Done done)
    {
        start(text, std::move(work), std::chrono::milliseconds(0), context, std::move(done));
    }

    // Runs the work on the calling thread, without a window and without a cancel.
    static WaitPanel &inPlace();
};
