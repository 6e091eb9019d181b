#pragma once

#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that a program
// saves what it must and lets go of its devices as when it ends by itself. The handler only
// writes a byte to a pipe; the quit happens on the main thread. One at a time per process.
class TerminationSignals
{
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe could not be made; the signals then keep their default action.
    bool isWatching() const { return mNotifier != nullptr; }

private:
    std::unique_ptr<QSocketNotifier> mNotifier;
};
