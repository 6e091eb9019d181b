#pragma once

#include "AudioError.h"

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A connection to the PulseAudio server (or PipeWire's pulse server) with its threaded main
// loop. Every libpulse call on the context is made with the loop locked (Lock); callbacks run
// on the loop's thread and never block.
//
// Nothing here waits for the server. The connection is made in the background; every question
// asked is kept (track) until it is answered, and one left unanswered for the time limit makes
// the connection count as stalled until the server answers again. A connection that the
// server has not completed within the time limit has failed.
class PulseConnection
{
public:
    static constexpr std::chrono::milliseconds kTimeLimit{2000};

    enum class State
    {
        Connecting, // the server has not completed the connection yet
        Ready,
        Stalled, // a question has waited for the time limit: the server is stopped or too busy
        Lost,    // the server went away (stopped or restarted)
        Failed   // no connection was made
    };

    // On the loop's thread, with the loop locked; they must not block.
    struct Callbacks
    {
        // The server accepted the connection: subscribe and ask for the first state here, then
        // call setReady() once it is known.
        std::function<void()> accepted;
        std::function<void(State state)> stateChanged;
    };

    // A connection not made yet, or nullptr with the reason.
    static std::unique_ptr<PulseConnection> create(Callbacks callbacks, AudioError *error);
    // Starts connecting to the default server; the callbacks may run before this returns.
    // False with the reason when that fails at once, as it does where no server listens on a
    // local socket.
    bool connect(AudioError *error);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Ends the connection: no callback runs once this returns. The destructor does it too.
    void close();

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

    // With the loop locked: keeps the question until it is answered, and releases it then.
    // False for none (it could not be asked: the context's error says why).
    bool track(pa_operation *operation);
    // With the loop locked: whether a question waits for its answer.
    bool asking() const { return !mOperations.empty(); }
    // With the loop locked: the owner has the server's first state; Connecting becomes Ready.
    void setReady();
    // With the loop locked.
    State state() const { return mState; }
    // With the loop locked: the reason a call cannot be answered in this state, or the
    // context's last error, named with the step that failed.
    AudioError error(const QString &step) const;

private:
    PulseConnection() = default;
    static void onContextState(pa_context *context, void *data);
    // Every watch period while questions wait or the connection is made.
    void watch();
    void armWatch();
    void setState(State state);
    void fail(const AudioError &reason);

    struct Asked
    {
        pa_operation *operation;
        pa_usec_t since;
    };

    pa_threaded_mainloop *mLoop = nullptr;
    pa_context *mContext = nullptr;
    Callbacks mCallbacks;
    // Set and read with the loop locked.
    State mState = State::Connecting;
    AudioError mFailure;
    pa_usec_t mConnectDeadline = 0;
    std::vector<Asked> mOperations;
    pa_time_event *mWatch = nullptr;
};
