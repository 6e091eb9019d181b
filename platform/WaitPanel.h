#pragma once

#include <QString>

#include <chrono>
#include <functional>

// How the main thread waits for a blocking operation (a login, an upload, a removal): the work
// runs on a worker thread while the user sees what is happening and may cancel it; the call
// returns when the work has ended. The work must not touch windows; the cancel reaches it
// through WorkCancel. The programs with windows show an application-modal progress dialog as a
// modal moment; the command line runs the work where it is.
class WaitPanel
{
public:
    virtual ~WaitPanel() = default;

    // Runs work to its end. False when the user cancelled it (the work has ended even then).
    // The panel shows after showAfter: a short wait shows nothing, but takes no input either.
    virtual bool run(const QString &text, const std::function<void()> &work,
                     std::chrono::milliseconds showAfter) = 0;
    bool run(const QString &text, const std::function<void()> &work)
    {
        return run(text, work, std::chrono::milliseconds(0));
    }

    // Runs the work on the calling thread, without a window and without a cancel.
    static WaitPanel &inPlace();
};
