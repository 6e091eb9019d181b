#include "HttpServerRun.h"

#include <httplib.h>

#include <chrono>

using namespace std::chrono_literals;

HttpServerRun::HttpServerRun(httplib::Server &server) : mServer(server)
{
}

void HttpServerRun::run()
{
    {
        std::lock_guard lock(mMutex);
        if (mStopRequested) {
            mState = State::Ended;
            mChanged.notify_all();
            return;
        }
        mState = State::Serving;
    }
    mServer.listen_after_bind();
    std::lock_guard lock(mMutex);
    mState = State::Ended;
    mChanged.notify_all();
}

void HttpServerRun::stop()
{
    std::unique_lock lock(mMutex);
    mStopRequested = true;
    // Between our state change and httplib's own flag there is a moment in which its stop
    // would be lost: wait for the flag (set first thing in its loop) or for the loop's end.
    while (mState == State::Serving && !mServer.is_running())
        mChanged.wait_for(lock, 1ms);
    if (mState == State::Serving)
        mServer.stop();
}

bool HttpServerRun::waitUntilServing(int milliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(mMutex);
    while (mState != State::Ended && !(mState == State::Serving && mServer.is_running())) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        mChanged.wait_for(lock, 1ms);
    }
    return true;
}
