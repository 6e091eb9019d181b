/*
 * Runs a libpulse context on its own loop thread and condenses what the server says, and what it
 * fails to say, into one State. create() allocates, connect() starts the thread, and from then on
 * onContextState() reacts to the context's events while watch() notices answers that do not come.
 * Operations handed to track() wait in mOperations, and their age decides between Ready and
 * Stalled. The loop's lock guards all of this, so callers hold a Lock around track(), setReady(),
 * state() and error().
 */
#include "PulseConnection.h"

#include <QCoreApplication>

#include <pulse/error.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace {

// How often waiting questions are looked at: the delay of "answers again" once the server is
// back, and the precision of the time limit.
constexpr pa_usec_t kWatchPeriod = 50 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kLimit =
    pa_usec_t(std::chrono::microseconds(PulseConnection::kTimeLimit).count());

QString step(const char *what)
{
    return QString::fromLatin1(what);
}

} // namespace

std::unique_ptr<PulseConnection> PulseConnection::create(Callbacks callbacks, AudioError *error)
{
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->mCallbacks = std::move(callbacks);
    connection->mLoop = pa_threaded_mainloop_new();
    // An early return destroys the half-built object, which is why close() and the destructor test
    // each pointer before using it.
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
    pa_context_set_state_callback(connection->mContext, &PulseConnection::onContextState,
                                  connection.get());
    // PA_USEC_INVALID creates the event disabled; armWatch() gives it its first time. It carries a
    // raw pointer to this object, so close() has to free it before the object goes.
    connection->mWatch = pa_context_rttime_new(
        connection->mContext, PA_USEC_INVALID,
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *data) {
            static_cast<PulseConnection *>(data)->watch();
        },
        connection.get());
    return connection;
}

bool PulseConnection::connect(AudioError *error)
{
    Lock lock(*this);
    if (pa_threaded_mainloop_start(mLoop) < 0) {
        *error = {-1, QStringLiteral("cannot start the sound server's main loop")};
        return false;
    }
    mConnectDeadline = pa_rtclock_now() + kLimit;
    // A local socket without a server refuses at once: that is known before this returns.
    if (pa_context_connect(mContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        mState == State::Failed) {
        *error = mState == State::Failed ? mFailure
                                         : this->error(step("connecting to the sound server"));
        return false;
    }
    armWatch();
    return true;
}

void PulseConnection::close()
{
    if (!mContext || !mLoop)
        return;
    Lock lock(*this);
    // Detached first: the disconnect below changes the context's state, and onContextState() would
    // otherwise report this deliberate end as a loss.
    pa_context_set_state_callback(mContext, nullptr, nullptr);
    pa_context_set_subscribe_callback(mContext, nullptr, nullptr);
    mCallbacks = {};
    if (mWatch)
        pa_threaded_mainloop_get_api(mLoop)->time_free(mWatch);
    // With a null mWatch armWatch() does nothing, and a second close() does not free the event
    // twice.
    mWatch = nullptr;
    // Cancels every question: none of their callbacks runs after this.
    pa_context_disconnect(mContext);
}

PulseConnection::~PulseConnection()
{
    // close() has given the lock back when it returns. That matters because the loop must not be
    // stopped by a thread holding it: the loop's thread needs it to finish.
    close();
    // Stopping the loop joins its thread, so no callback runs past this point.
    if (mLoop)
        pa_threaded_mainloop_stop(mLoop);
    for (const Asked &asked : mOperations)
        pa_operation_unref(asked.operation);
    if (mContext)
        pa_context_unref(mContext);
    if (mLoop)
        pa_threaded_mainloop_free(mLoop);
}

void PulseConnection::onContextState(pa_context *context, void *data)
{
    auto *self = static_cast<PulseConnection *>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    // mState stays Connecting here until setReady(), so the connect deadline also covers the first
    // questions asked from accepted().
    if (state == PA_CONTEXT_READY && self->mState == State::Connecting) {
        if (self->mCallbacks.accepted)
            self->mCallbacks.accepted();
        return;
    }
    // Failed and Lost are final. The disconnect in watch() after a timeout can bring this callback
    // back, and it must not replace the recorded reason.
    if (PA_CONTEXT_IS_GOOD(state) || self->mState == State::Failed || self->mState == State::Lost)
        return;
    if (self->mState == State::Connecting) {
        const int code = pa_context_errno(context);
        self->fail(
            {code ? code : PA_ERR_UNKNOWN, QStringLiteral("connecting to the sound server: %1")
                                               .arg(QString::fromUtf8(pa_strerror(code)))});
        return;
    }
    self->setState(State::Lost);
}

bool PulseConnection::track(pa_operation *operation)
{
    if (!operation)
        return false;
    // Takes over the caller's reference, which watch() or the destructor releases.
    mOperations.push_back({operation, pa_rtclock_now()});
    armWatch();
    return true;
}

void PulseConnection::setReady()
{
    if (mState == State::Connecting)
        setState(State::Ready);
}

void PulseConnection::armWatch()
{
    // The event fires once per restart, so watch() must arm it again to keep ticking.
    if (mWatch)
        pa_context_rttime_restart(mContext, mWatch, pa_rtclock_now() + kWatchPeriod);
}

void PulseConnection::watch()
{
    const pa_usec_t now = pa_rtclock_now();
    // Answered or cancelled questions leave before the ages are checked, so an answer that came
    // late ends the stall in this same pass.
    std::erase_if(mOperations, [](const Asked &asked) {
        if (pa_operation_get_state(asked.operation) == PA_OPERATION_RUNNING)
            return false;
        pa_operation_unref(asked.operation);
        return true;
    });
    if (mState == State::Connecting && now >= mConnectDeadline) {
        fail({PA_ERR_TIMEOUT,
              QStringLiteral("connecting to the sound server: the sound server does not answer")});
        pa_context_disconnect(mContext);
    }
    // A question asked at 10,000 ms counts as late from 12,000 ms on; with a tick every 50 ms the
    // stall shows shortly after that.
    const bool late =
        std::any_of(mOperations.begin(), mOperations.end(),
                    [now](const Asked &asked) { return asked.since + kLimit <= now; });
    if (mState == State::Ready && late)
        setState(State::Stalled);
    else if (mState == State::Stalled && !late)
        setState(State::Ready);
    // With nothing pending the watch rests until track() arms it again, so an idle connection
    // causes no wake-ups.
    if (mState == State::Connecting || !mOperations.empty())
        armWatch();
}

void PulseConnection::setState(State state)
{
    if (state == mState)
        return;
    // Assigned before the callback, so a handler that calls state() or error() sees the new state.
    mState = state;
    if (mCallbacks.stateChanged)
        mCallbacks.stateChanged(state);
}

void PulseConnection::fail(const AudioError &reason)
{
    // Stored before the state changes, because error() returns mFailure as soon as the state is
    // Failed.
    mFailure = reason;
    setState(State::Failed);
}

AudioError PulseConnection::error(const QString &step) const
{
    // A missing answer leaves no error code in the context, so Connecting and Stalled word their
    // own timeout; Ready and Lost fall through to the context's last error.
    switch (mState) {
    case State::Connecting:
        return {
            PA_ERR_TIMEOUT,
            QStringLiteral("%1: the sound server has not answered the connection yet").arg(step)};
    case State::Stalled:
        return {PA_ERR_TIMEOUT, QStringLiteral("%1: the sound server does not answer").arg(step)};
    case State::Failed:
        return mFailure;
    case State::Ready:
    case State::Lost:
        break;
    }
    const int code = mContext ? pa_context_errno(mContext) : PA_ERR_UNKNOWN;
    return {code ? code : PA_ERR_UNKNOWN,
            QStringLiteral("%1: %2").arg(step, QString::fromUtf8(pa_strerror(code)))};
}
