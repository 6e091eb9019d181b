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
class PulseConnection
{
public:
    // Connects to the default server; a missing server is an error, never a hang: past the
    // timeout the attempt is given up.
    static std::unique_ptr<PulseConnection>
    open(AudioError *error, std::chrono::milliseconds timeout = std::chrono::seconds(5));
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
    // then releases it. False when it failed to start or the connection died meanwhile.
    bool await(pa_operation *operation);
    // Wakes await(); for callbacks.
    void signal() { pa_threaded_mainloop_signal(mLoop, 0); }
    // Whether the context is still connected to the server.
    bool ready() const;
    // Called on the loop's thread, with the loop locked, when the connection to the server is
    // lost (the server stopped or restarted); empty for none. Set with the loop locked.
    void setOnLost(std::function<void()> onLost) { mOnLost = std::move(onLost); }
    // The context's last error, with the step that failed.
    AudioError error(const QString &step) const;

private:
    PulseConnection() = default;

    pa_threaded_mainloop *mLoop = nullptr;
    pa_context *mContext = nullptr;
    std::function<void()> mOnLost;
};
