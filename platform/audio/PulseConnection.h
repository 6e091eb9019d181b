#pragma once

#include "AudioError.h"

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <functional>
#include <memory>

// A connection to the PulseAudio server (or PipeWire's pulse server) with its threaded main
// loop. Every libpulse call on the context must be made with the loop locked (Lock); callbacks
// run on the loop's thread and must never block.
//
// No wait for the server lasts longer than the time limit: a server that stalls (stopped, or
// too busy to answer) makes the wait fail with PA_ERR_TIMEOUT. Once one wait has timed out, the
// connection counts as stalled and every later wait fails at once, until the server answers
// again; so a window that asks twice a second freezes for one time limit at most.
class PulseConnection
{
public:
    static constexpr std::chrono::milliseconds kTimeLimit{2000};

    // Connects to the default server; a missing server is an error, never a hang: past the
    // time limit the attempt is given up.
    static std::unique_ptr<PulseConnection> open(AudioError *error);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_context *context() const { return mContext; }
    pa_threaded_mainloop *loop() const { return mLoop; }

    class Lock
    {
    public:
        explicit Lock(const PulseConnection &connection) : mLoop(connection.mLoop)
        {
            pa_threaded_mainloop_lock(mLoop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(mLoop); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *mLoop;
    };

    // With the loop locked: waits until the operation ends (its callback must call signal()),
    // then releases it. False when it failed to start, the connection died meanwhile or the
    // server did not answer in time (the operation is then cancelled: its callback never runs).
    bool await(pa_operation *operation);
    // With the loop locked: waits until done() holds, checking it whenever signal() is called.
    // False when the time limit passed first, or at once while the server is stalled.
    bool waitUntil(const std::function<bool()> &done);
    // Wakes await(); for callbacks.
    void signal() { pa_threaded_mainloop_signal(mLoop, 0); }
    // Whether the context is still connected to the server.
    bool ready() const;
    // Called on the loop's thread, with the loop locked, when the connection to the server is
    // lost (the server stopped or restarted); empty for none. Set with the loop locked.
    void setOnLost(std::function<void()> onLost) { mOnLost = std::move(onLost); }
    // The context's last error, with the step that failed; a wait that timed out is named as
    // the server not answering.
    AudioError error(const QString &step) const;

private:
    PulseConnection() = default;
    // With the loop locked: asks the stalled server something, and counts it as answering again
    // once it replies.
    void probe();

    pa_threaded_mainloop *mLoop = nullptr;
    pa_context *mContext = nullptr;
    std::function<void()> mOnLost;
    // Set and read with the loop locked.
    bool mStalled = false;
    bool mTimedOut = false;
};
