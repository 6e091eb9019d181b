#pragma once

#include <condition_variable>
#include <mutex>

namespace httplib {
class Server;
}

// Runs the accept loop of a bound httplib server so that stop() ends it in whatever state it
// is: before the loop started, while it serves, or after it ended. httplib alone ignores a stop
// that comes before its loop runs, and the loop then serves for ever.
class HttpServerRun
{
public:
    explicit HttpServerRun(httplib::Server &server);

    // Serves until stop(); returns at once when stop() came first.
    void run();
    // From any thread; returns when the loop has taken the stop (or never will start).
    void stop();
    // Waits until run() serves or has ended; false when that took longer than the limit.
    bool waitUntilServing(int milliseconds);

private:
    enum class State
    {
        Idle,
        Serving,
        Ended
    };

    httplib::Server &mServer;
    std::mutex mMutex;
    std::condition_variable mChanged;
    State mState = State::Idle;
    bool mStopRequested = false;
};
