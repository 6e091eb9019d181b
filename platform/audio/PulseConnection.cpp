/*
 * Runs a libpulse context on its own thread and lets other threads wait for its answers with a
 * time limit. Callbacks on the loop's thread call signal(), which wakes waitUntil() to test its
 * condition again; await() builds on that for single operations. A wait that runs out sets
 * mStalled and sends a probe, and the probe's reply clears the flag. mTimedOut describes the
 * latest wait, so error() has to be called before another wait starts.
 */
#include "PulseConnection.h"

#include <QCoreApplication>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>

std::unique_ptr<PulseConnection> PulseConnection::open(AudioError *error)
{
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->mLoop = pa_threaded_mainloop_new();
    if (!connection->mLoop) {
        *error = {-1, QStringLiteral("cannot create the sound server's main loop")};
        return nullptr;
    }
    const QByteArray appName = QCoreApplication::applicationName().toUtf8();
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(connection->mLoop);
    connection->mContext = pa_context_new(api, appName.isEmpty() ? "omvo" : appName.constData());
    if (!connection->mContext) {
        *error = {-1, QStringLiteral("cannot create a sound server context")};
        return nullptr;
    }
    pa_context_set_state_callback(
        connection->mContext,
        [](pa_context *context, void *data) {
            auto *self = static_cast<PulseConnection *>(data);
            // Wakes open(), which waits for the context to become ready or fail.
            self->signal();
            const pa_context_state_t state = pa_context_get_state(context);
            if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && self->mOnLost)
                self->mOnLost();
        },
        connection.get());

    // Declared after the connection, so on an early return it is released first; the destructor
    // then stops the loop without the lock, as joining the thread requires.
    Lock lock(*connection);
    if (pa_threaded_mainloop_start(connection->mLoop) < 0) {
        *error = {-1, QStringLiteral("cannot start the sound server's main loop")};
        return nullptr;
    }
    if (pa_context_connect(connection->mContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *error = connection->error(QStringLiteral("connecting to the sound server"));
        return nullptr;
    }

    pa_context *context = connection->mContext;
    // Ends on success or on a definite failure. After a timeout the state is neither, so the check
    // below fails and error() names the timeout.
    connection->waitUntil([context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (pa_context_get_state(context) == PA_CONTEXT_READY)
        return connection;
    *error = connection->error(QStringLiteral("connecting to the sound server"));
    return nullptr;
}

PulseConnection::~PulseConnection()
{
    if (mContext) {
        {
            Lock lock(*this);
            // Unhooked before disconnecting, so that closing the connection on purpose is not
            // reported as a lost server.
            pa_context_set_state_callback(mContext, nullptr, nullptr);
            pa_context_set_subscribe_callback(mContext, nullptr, nullptr);
            pa_context_disconnect(mContext);
        }
    }
    // Stopping the loop joins its thread, so no callback runs past this point.
    if (mLoop)
        pa_threaded_mainloop_stop(mLoop);
    if (mContext)
        pa_context_unref(mContext);
    if (mLoop)
        pa_threaded_mainloop_free(mLoop);
}

bool PulseConnection::await(pa_operation *operation)
{
    if (!operation) {
        mTimedOut = false; // the context's own error says why
        return false;
    }
    // The loop's thread holds the lock while it runs a callback, so by the time this thread wakes
    // the operation is already marked as ended.
    const bool answered = waitUntil(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // The callback's data usually lies on the caller's stack, so it must not run after this
    // returns.
    if (!answered)
        pa_operation_cancel(operation);
    // An operation that the context cancelled on losing the server has ended too, but is not done.
    const bool done = answered && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

bool PulseConnection::waitUntil(const std::function<bool()> &done)
{
    mTimedOut = false;
    // Tested first, so a condition that already holds succeeds even while the server is stalled.
    if (done())
        return true;
    if (mStalled) {
        mTimedOut = true;
        return false;
    }
    struct Deadline
    {
        PulseConnection *connection;
        bool passed = false;
    } deadline{this};
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(mLoop);
    // The timer takes an absolute time in microseconds: now plus 2000000 for the limit of 2000 ms.
    pa_time_event *timer = pa_context_rttime_new(
        mContext, pa_rtclock_now() + std::chrono::microseconds(kTimeLimit).count(),
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *data) {
            auto *waiting = static_cast<Deadline *>(data);
            waiting->passed = true;
            waiting->connection->signal();
        },
        &deadline);
    bool finished;
    // A signal may be meant for something else, so each wake tests again. done() comes before the
    // deadline, so an answer that arrives together with it still counts.
    while (!(finished = done()) && !deadline.passed)
        pa_threaded_mainloop_wait(mLoop);
    // Freed before deadline goes out of scope, since its callback writes there.
    api->time_free(timer);
    if (!finished) {
        mTimedOut = true;
        mStalled = true;
        probe();
    }
    return finished;
}

// At most one probe is under way at a time, because stalled waits return before they get here.
void PulseConnection::probe()
{
    pa_operation *operation = pa_context_get_server_info(
        mContext,
        [](pa_context *, const pa_server_info *, void *data) {
            auto *self = static_cast<PulseConnection *>(data);
            // Any reply will do; its content is not looked at.
            self->mStalled = false;
            self->signal();
        },
        this);
    if (operation)
        pa_operation_unref(operation);
}

bool PulseConnection::ready() const
{
    Lock lock(*this);
    return pa_context_get_state(mContext) == PA_CONTEXT_READY;
}

AudioError PulseConnection::error(const QString &step) const
{
    if (mTimedOut) {
        return {PA_ERR_TIMEOUT, QStringLiteral("%1: the sound server does not answer").arg(step)};
    }
    const int code = mContext ? pa_context_errno(mContext) : PA_ERR_UNKNOWN;
    // A code of 0 would read as success in AudioError, so it is replaced.
    return {code ? code : PA_ERR_UNKNOWN,
            QStringLiteral("%1: %2").arg(step, QString::fromUtf8(pa_strerror(code)))};
}
