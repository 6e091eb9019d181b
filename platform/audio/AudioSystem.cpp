/*
 * Mirrors the sound server's devices, defaults and volumes in a cache, so that reads answer from
 * memory and changes are sent without a wait. libpulse's callbacks run on the connection's thread
 * with the loop locked; they update the cache and post signals and continuations to the object's
 * own thread, where the maps of waiting callers live. Answers carry no request number: queues
 * filled as questions are sent and emptied from the front as answers come pair the two, so both
 * ends must stay in the same order. The loop's lock is taken before mSettledMutex, never while
 * that mutex is held. Nothing is read from the cache until the three first lists have arrived and
 * the connection is marked ready.
 */
#include "AudioSystem.h"

#include <QTimer>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <algorithm>

namespace {

// Position of a side in mDevices and mDefaultIds. onServerInfo() fills its own two-element array
// in this order too, source first, so changing the numbers here means changing that array.
int sideIndex(AudioSide side)
{
    return side == AudioSide::Input ? 0 : 1;
}

// A USB id property: four hex digits; 0 when absent or not a number.
uint16_t usbId(const pa_proplist *properties, const char *key)
{
    const char *text = pa_proplist_gets(properties, key);
    bool ok = false;
    // The text is read as hexadecimal: "0d8c" gives 0x0d8c. A longer number such as "12345" parses
    // to 0x12345, which exceeds 16 bits, so the result is 0 and not a truncated 0x2345 that could
    // match another device.
    const uint value = text ? QString::fromLatin1(text).toUInt(&ok, 16) : 0;
    return ok && value <= 0xffff ? uint16_t(value) : 0;
}

// Sources and sinks name these fields alike, so one template fills what they share. The two
// overloads below add what differs: the monitor relation and the state constants.
template <typename Info> AudioDevice deviceFrom(const Info *info)
{
    AudioDevice device;
    device.id = info->name;
    const char *product = pa_proplist_gets(info->proplist, "device.product.name");
    // A product name that is present but empty counts as absent, so the description is used.
    device.name = QString::fromUtf8(product && *product ? product : info->description);
    device.usbVendor = usbId(info->proplist, "device.vendor.id");
    device.usbProduct = usbId(info->proplist, "device.product.id");
    device.index = info->index;
    device.rate = info->sample_spec.rate;
    device.channels = info->sample_spec.channels;
    device.hasStream = info->sample_spec.channels > 0;
    device.canBeDefault = device.hasStream;
    device.muted = info->mute != 0;
    // A device without ports has no active port and counts as plugged in, and so does a port whose
    // availability is unknown: only an explicit "no" marks it unplugged.
    device.unplugged = info->active_port && info->active_port->available == PA_PORT_AVAILABLE_NO;
    return device;
}

AudioDevice deviceFrom(const pa_source_info *info)
{
    // The explicit template argument matters: a plain deviceFrom(info) would pick this overload
    // again and recurse without end.
    AudioDevice device = deviceFrom<pa_source_info>(info);
    device.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    // Overrides the template's answer, which looks at channels alone: a monitor has channels too,
    // but is no microphone.
    device.canBeDefault = device.hasStream && !device.monitor;
    device.suspended = info->state == PA_SOURCE_SUSPENDED;
    return device;
}

AudioDevice deviceFrom(const pa_sink_info *info)
{
    AudioDevice device = deviceFrom<pa_sink_info>(info);
    device.suspended = info->state == PA_SINK_SUSPENDED;
    return device;
}

template <typename Info> constexpr AudioSide sideOf()
{
    return std::is_same_v<Info, pa_source_info> ? AudioSide::Input : AudioSide::Output;
}

QString noDevice(const QByteArray &id)
{
    return QStringLiteral("no audio device named %1").arg(QString::fromUtf8(id));
}

} // namespace

std::unique_ptr<AudioSystem> AudioSystem::connect(AudioError *error)
{
    // The constructor is private, so std::make_unique cannot reach it. On failure the half-started
    // object is destroyed here, and its destructor closes whatever connection was made.
    std::unique_ptr<AudioSystem> system(new AudioSystem);
    if (!system->start(error))
        return nullptr;
    return system;
}

AudioSystem::AudioSystem() = default;

// Record streams may share the connection and keep it alive longer than this object, so letting go
// of the pointer would not stop the callbacks that hold `this`; the explicit close does. The
// pointer is null when create() gave no connection.
AudioSystem::~AudioSystem()
{
    // First: no callback reaches the cache afterwards.
    if (mConnection)
        mConnection->close();
}

bool AudioSystem::start(AudioError *error)
{
    PulseConnection::Callbacks callbacks;
    callbacks.accepted = [this] { onAccepted(); };
    callbacks.stateChanged = [this](State state) { onStateChanged(state); };
    // Held before it connects: its callbacks use it from the first answer on.
    mConnection = PulseConnection::create(std::move(callbacks), error);
    return mConnection && mConnection->connect(error);
}

// Runs fn on this object's thread; from the loop's thread, which must never wait for it.
void AudioSystem::post(std::function<void()> fn)
{
    // Queued, so fn runs later from the event loop even when post() is called on this object's own
    // thread. Calls are delivered in the order posted, and Qt drops those still pending when the
    // object is destroyed, which is why the posted lambdas may hold a bare pointer to it.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void AudioSystem::onAccepted()
{
    pa_context *context = mConnection->context();
    // libpulse takes plain C function pointers, so the lambdas here capture nothing and get the
    // object back through the user data argument.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context *, pa_subscription_event_type_t type, uint32_t index, void *data) {
            static_cast<AudioSystem *>(data)->onEvent(type, index);
        },
        this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    mConnection->track(pa_context_subscribe(context, mask, nullptr, nullptr));
    // Subscribed first: a change made while the lists are read is read again after them.
    mFirstListsDue = 3;
    // First of the three answers counted by mFirstListsDue. On failure info is null, which
    // onServerInfo() ignores, but the answer is still counted, so that the connection does not
    // remain unready for it.
    mConnection->track(pa_context_get_server_info(
        context,
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *self = static_cast<AudioSystem *>(data);
            self->onServerInfo(info);
            self->onFirstList();
        },
        this));
    // The callback runs once per device and then a last time with eol set and no info. A failed
    // list ends with a negative eol, which counts as an end too.
    mConnection->track(pa_context_get_source_info_list(
        context,
        [](pa_context *, const pa_source_info *info, int eol, void *data) {
            auto *self = static_cast<AudioSystem *>(data);
            if (info)
                self->onDeviceInfo(AudioSide::Input, info);
            if (eol)
                self->onFirstList();
        },
        this));
    mConnection->track(pa_context_get_sink_info_list(
        context,
        [](pa_context *, const pa_sink_info *info, int eol, void *data) {
            auto *self = static_cast<AudioSystem *>(data);
            if (info)
                self->onDeviceInfo(AudioSide::Output, info);
            if (eol)
                self->onFirstList();
        },
        this));
}

// Counts 3, 2, 1, 0 and marks the connection ready at the last answer, whichever of the three that
// is. Another first question in onAccepted() needs a higher start value, or the state turns ready
// before the cache is filled.
void AudioSystem::onFirstList()
{
    if (--mFirstListsDue == 0)
        mConnection->setReady();
}

// Tells two audiences: threads blocked in the waits are woken directly through the condition
// variable, since a blocked thread runs no event loop; the rest learn of the state through the
// posted onStateSeen().
void AudioSystem::onStateChanged(State state)
{
    {
        std::lock_guard lock(mSettledMutex);
        mLatestState = state;
        // Stays true once set: after the first outcome, waitUntilConnected() does not block again,
        // whatever state follows.
        mSettled = mSettled || state != State::Connecting;
    }
    mSettledChanged.notify_all();
    post([this, state] { onStateSeen(state); });
}

AudioError AudioSystem::waitUntilConnected()
{
    {
        std::unique_lock lock(mSettledMutex);
        mSettledChanged.wait(lock, [this] { return mSettled; });
    }
    // mSettledMutex was released at the end of the block above. Holding it while taking the loop's
    // lock could deadlock with onStateChanged(), which takes the two in the opposite order.
    PulseConnection::Lock lock(*mConnection);
    return unavailable(QStringLiteral("connecting to the sound server"));
}

// Listeners get the signals first, then the whenCurrent() continuations run, and on a lost or
// failed connection the pending default requests end last, with the connection's error.
void AudioSystem::onStateSeen(State state)
{
    emit stateChanged(state);
    if (state == State::Lost) {
        for (AudioSide side : {AudioSide::Input, AudioSide::Output})
            emit changed(Change::ServerLost, side);
    }
    if (state == State::Connecting)
        return;
    // Whoever waits for the cache learns now that it is as current as it gets: read, or the
    // server silent or gone.
    std::vector<uint64_t> due;
    // Ready releases only those who came while connecting; the others still wait for their own
    // barrier. Stalled, Lost and Failed release them all. The numbers are collected first because
    // runWaiting() erases entries and the continuation may add new ones, which would upset a loop
    // over the map.
    for (const auto &[barrier, waiting] : mWaiting) {
        if (state != State::Ready || waiting.afterConnecting)
            due.push_back(barrier);
    }
    for (uint64_t barrier : due)
        runWaiting(barrier);
    if (state == State::Lost || state == State::Failed) {
        AudioError error;
        {
            PulseConnection::Lock lock(*mConnection);
            error = mConnection->error(QStringLiteral("setting the default device"));
        }
        // Takes the first entry anew each round, as finishing a request erases it and runs the
        // caller's code, which may change the map.
        while (!mDefaultRequests.empty())
            finishDefaultRequest(mDefaultRequests.begin()->first, error);
    }
}

void AudioSystem::onEvent(unsigned type, uint32_t index)
{
    // An event says only what kind of object changed, how, and its index; the type packs the first
    // two into separate bits. The new values have to be asked for.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        askServerInfo();
        return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SINK)
        return;
    const AudioSide side =
        facility == PA_SUBSCRIPTION_EVENT_SOURCE ? AudioSide::Input : AudioSide::Output;
    // New and changed devices take the same path, and the signal follows only when the answer is
    // in the cache, so that a listener who reads at once sees the new values.
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) {
        askDevice(side, index);
        return;
    }
    // A device that goes away is a change of its side too: whoever follows one device learns
    // that it is gone.
    std::erase_if(mDevices[sideIndex(side)],
                  [index](const CachedDevice &cached) { return cached.device.index == index; });
    post([this, side] { emit changed(Change::Device, side); });
}

void AudioSystem::askServerInfo()
{
    mConnection->track(pa_context_get_server_info(
        mConnection->context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            static_cast<AudioSystem *>(data)->onServerInfo(info);
        },
        this));
}

// Shared by the first list, server events, checkServer() and both barrier steps, so an answer to
// any of them refreshes the defaults. Only a side whose name differs from the known one is
// signalled.
void AudioSystem::onServerInfo(const pa_server_info *info)
{
    if (!info)
        return;
    // A null name becomes an empty array, which equals the initial value: a server without a
    // default source causes no signal for the input side.
    const QByteArray now[2] = {info->default_source_name, info->default_sink_name};
    for (AudioSide side : {AudioSide::Input, AudioSide::Output}) {
        QByteArray &known = mDefaultIds[sideIndex(side)];
        if (known == now[sideIndex(side)])
            continue;
        known = now[sideIndex(side)];
        // The new default may be just what a confirmed setDefaultDevice() request was waiting for,
        // so the requests are checked again after the signal.
        post([this, side] {
            emit changed(Change::DefaultDevice, side);
            settleDefaultRequests();
        });
    }
}

// Adds the device or replaces the entry with the same server index. It emits nothing: the callers
// decide whether the news is signalled, and the first lists do not signal single devices.
template <typename Info> void AudioSystem::onDeviceInfo(AudioSide side, const Info *info)
{
    std::vector<CachedDevice> &devices = mDevices[sideIndex(side)];
    const auto known = std::find_if(devices.begin(), devices.end(), [info](const auto &cached) {
        return cached.device.index == info->index;
    });
    CachedDevice fresh{deviceFrom(info), info->volume};
    if (known == devices.end()) {
        devices.push_back(std::move(fresh));
        return;
    }
    // Until the server has answered the changes sent, the values sent stand: an older answer
    // would undo them for a moment.
    if (known->changesSent > 0) {
        // Only volume and mute are held back; rate, port and suspension are taken from the answer.
        // With two changes sent, an answer to an earlier question finds changesSent at 2 and
        // leaves both values alone; once the count is 0, the next answer replaces them.
        fresh.volume = known->volume;
        fresh.device.muted = known->device.muted;
        fresh.changesSent = known->changesSent;
    }
    *known = std::move(fresh);
}

// Sources and sinks need separate libpulse calls with differently typed callbacks, hence the two
// parallel branches. Must be called with the loop locked.
void AudioSystem::askDevice(AudioSide side, uint32_t index)
{
    pa_context *context = mConnection->context();
    if (side == AudioSide::Input) {
        mConnection->track(pa_context_get_source_info_by_index(
            context, index,
            [](pa_context *, const pa_source_info *info, int, void *data) {
                auto *self = static_cast<AudioSystem *>(data);
                // The callback also runs with no info, at the end of the answer or when the device
                // has gone meanwhile. Returning here keeps it to one signal per device read.
                if (!info)
                    return;
                self->onDeviceInfo(AudioSide::Input, info);
                self->post([self] { emit self->changed(Change::Device, AudioSide::Input); });
            },
            this));
    } else {
        mConnection->track(pa_context_get_sink_info_by_index(
            context, index,
            [](pa_context *, const pa_sink_info *info, int, void *data) {
                auto *self = static_cast<AudioSystem *>(data);
                if (!info)
                    return;
                self->onDeviceInfo(AudioSide::Output, info);
                self->post([self] { emit self->changed(Change::Device, AudioSide::Output); });
            },
            this));
    }
}

// The pointer leads into a vector that callbacks extend and erase from, so it holds only while the
// loop stays locked. Null when the side has no device of that name.
AudioSystem::CachedDevice *AudioSystem::cached(AudioSide side, const QByteArray &id)
{
    std::vector<CachedDevice> &devices = mDevices[sideIndex(side)];
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&id](const CachedDevice &c) { return c.device.id == id; });
    return found == devices.end() ? nullptr : &*found;
}

// Serves as the gate at the start of reads and changes: an empty error means go on. `step` names
// the attempted action for the error text.
AudioError AudioSystem::unavailable(const QString &step) const
{
    if (mConnection->state() == State::Ready)
        return {};
    return mConnection->error(step);
}

AudioSystem::State AudioSystem::state() const
{
    PulseConnection::Lock lock(*mConnection);
    return mConnection->state();
}

// Connecting and Stalled count as connected here, although reads fail in both; only Lost and
// Failed call for a new connection.
bool AudioSystem::connected() const
{
    const State now = state();
    return now != State::Lost && now != State::Failed;
}

// The answer goes through onServerInfo(), so the question also refreshes the defaults. Outside
// Ready it does nothing.
void AudioSystem::checkServer()
{
    PulseConnection::Lock lock(*mConnection);
    // One question at a time is enough: any that waits too long says the server is silent.
    if (mConnection->state() == State::Ready && !mConnection->asking())
        askServerInfo();
}

void AudioSystem::whenCurrent(QObject *context, std::function<void()> then)
{
    // Barriers and default requests draw from one rising counter. waitUntilCurrent() relies on the
    // rise when it compares numbers with >=.
    const uint64_t barrier = mNextRequest++;
    Waiting &waiting = mWaiting[barrier];
    waiting.context = context ? context : this;
    waiting.then = std::move(then);
    // The state is read with the loop locked: if it is still Connecting, the change to Ready comes
    // later, and the onStateSeen() posted for it finds the entry made above.
    PulseConnection::Lock lock(*mConnection);
    switch (mConnection->state()) {
    case State::Connecting:
        // The first lists are the current state.
        waiting.afterConnecting = true;
        return;
    case State::Ready:
        break;
    case State::Stalled:
    case State::Lost:
    case State::Failed:
        // Posted, so that `then` never runs inside this call. Should onStateSeen() release the
        // entry before that, runWaiting() finds nothing and does nothing.
        post([this, barrier] { runWaiting(barrier); });
        return;
    }
    // Two round trips: the first answer comes after every change the server had announced
    // when it was asked; the second after the cache read each of them.
    mBarriersDue.push_back(barrier);
    mConnection->track(
        pa_context_get_server_info(mConnection->context(), &AudioSystem::onBarrierFirst, this));
}

// A device event that came before this answer has already made onEvent() ask for the device. The
// second question is queued behind that one, so its answer arrives when the device's new values
// are in the cache. One round trip would end before they were read.
void AudioSystem::onBarrierFirst(pa_context *context, const pa_server_info *info, void *data)
{
    auto *self = static_cast<AudioSystem *>(data);
    self->onServerInfo(info);
    self->mConnection->track(
        pa_context_get_server_info(context, &AudioSystem::onBarrierSecond, self));
}

void AudioSystem::onBarrierSecond(pa_context *, const pa_server_info *info, void *data)
{
    auto *self = static_cast<AudioSystem *>(data);
    self->onServerInfo(info);
    // Barriers finish in the order they were queued, so the front one belongs to this answer.
    const uint64_t done = self->mBarriersDue.front();
    self->mBarriersDue.pop_front();
    {
        std::lock_guard lock(self->mSettledMutex);
        // Everything up to this number is current: with barriers 4 and 7 due, the first to finish
        // sets 4 and a thread waiting for 7 sleeps on. The number of a blocking wait has no entry
        // in mWaiting, so the posted runWaiting() passes over it.
        self->mCurrentUpTo = done;
    }
    self->mSettledChanged.notify_all();
    self->post([self, done] { self->runWaiting(done); });
}

AudioError AudioSystem::waitUntilCurrent()
{
    if (AudioError error = waitUntilConnected(); !error.ok())
        return error;
    const uint64_t barrier = mNextRequest++;
    {
        PulseConnection::Lock lock(*mConnection);
        // Checked again under the lock, since the connection may have stalled or gone after
        // waitUntilConnected() returned; a barrier queued then might get no answer.
        if (mConnection->state() != State::Ready)
            return unavailable(QStringLiteral("asking the sound server"));
        mBarriersDue.push_back(barrier);
        mConnection->track(
            pa_context_get_server_info(mConnection->context(), &AudioSystem::onBarrierFirst, this));
    }
    std::unique_lock lock(mSettledMutex);
    // State changes wake this too: a silent server ends the wait within the time limit.
    mSettledChanged.wait(
        lock, [this, barrier] { return mCurrentUpTo >= barrier || mLatestState != State::Ready; });
    // Released before the loop's lock is taken, for the lock order. The state then decides the
    // result: an empty error if the barrier was reached and the server is still ready, else the
    // reason.
    lock.unlock();
    PulseConnection::Lock loopLock(*mConnection);
    return unavailable(QStringLiteral("asking the sound server"));
}

// Reached both from the barrier's answer and from a state change. The entry is taken out before
// `then` runs, so it runs at most once and may itself call whenCurrent(). A context destroyed
// meanwhile has nulled the QPointer, and the continuation is dropped.
void AudioSystem::runWaiting(uint64_t barrier)
{
    const auto found = mWaiting.find(barrier);
    if (found == mWaiting.end())
        return;
    Waiting waiting = std::move(found->second);
    mWaiting.erase(found);
    if (waiting.context)
        waiting.then();
}

// `error` must not be null: it is also read back here, to tell a failed listing, whose reason is
// kept, from a list that holds no default.
std::optional<AudioDevice> AudioSystem::defaultDevice(AudioSide side, AudioError *error)
{
    for (const AudioDevice &device : devices(side, error)) {
        if (device.isDefault)
            return device;
    }
    if (error->ok())
        *error = {-1, QStringLiteral("the sound server has no default %1 device")
                          .arg(side == AudioSide::Input ? QStringLiteral("input")
                                                        : QStringLiteral("output"))};
    return std::nullopt;
}

std::optional<AudioDevice> AudioSystem::defaultMicrophone(AudioError *error)
{
    auto device = defaultDevice(AudioSide::Input, error);
    if (device && device->monitor) {
        *error = {kNoMicrophone,
                  QStringLiteral("no microphone is connected: the sound server's default input "
                                 "is \"%1\", which records what an output plays")
                      .arg(device->name)};
        return std::nullopt;
    }
    return device;
}

std::vector<AudioDevice> AudioSystem::devices(AudioSide side, AudioError *error)
{
    // Called before the read takes its own lock. The read does not wait for the answer; a silent
    // server shows up in a later state.
    checkServer();
    PulseConnection::Lock lock(*mConnection);
    *error = unavailable(QStringLiteral("listing the audio devices"));
    if (!error->ok())
        return {};
    std::vector<AudioDevice> devices;
    for (const CachedDevice &cached : mDevices[sideIndex(side)]) {
        devices.push_back(cached.device);
        // The default is stored apart from the devices, so the mark is worked out for each copy
        // handed out. The flag in the cached entries themselves is not maintained.
        devices.back().isDefault = cached.device.id == mDefaultIds[sideIndex(side)];
    }
    // The server's own order, as a list asked for would have it.
    std::sort(devices.begin(), devices.end(),
              [](const AudioDevice &a, const AudioDevice &b) { return a.index < b.index; });
    return devices;
}

void AudioSystem::setDefaultDevice(AudioSide side, const QByteArray &id, QObject *context,
                                   Done done)
{
    const uint64_t request = mNextRequest++;
    // Recorded before anything is asked, so that success, refusal, timeout and a lost server all
    // end in finishDefaultRequest().
    mDefaultRequests[request] = {side, id, context ? context : this, std::move(done)};
    AudioError error;
    {
        PulseConnection::Lock lock(*mConnection);
        error = unavailable(QStringLiteral("setting the default device"));
        if (error.ok() && !cached(side, id))
            error = {-1, noDevice(id)};
        if (error.ok()) {
            pa_context *server = mConnection->context();
            const bool asked = mConnection->track(
                side == AudioSide::Input
                    ? pa_context_set_default_source(server, id.constData(), &onDefaultSet, this)
                    : pa_context_set_default_sink(server, id.constData(), &onDefaultSet, this));
            // Queued under the same lock as the call, so the answer cannot arrive before its
            // number is in the queue. A call that was not accepted gets no answer and must not be
            // queued, or later answers would be matched to the wrong requests.
            if (asked)
                mDefaultAnswersDue.push_back(request);
            else
                error = mConnection->error(QStringLiteral("setting the default device"));
        }
    }
    if (!error.ok()) {
        // Posted even though the error is known already: `done` never runs before
        // setDefaultDevice() has returned.
        post([this, request, error] { finishDefaultRequest(request, error); });
        return;
    }
    // One deadline covers both steps, the server's confirmation and the cache showing the new
    // default. It is not cancelled on success; it then finds no request and returns.
    QTimer::singleShot(PulseConnection::kTimeLimit, this,
                       [this, request] { onDefaultDeadline(request); });
}

void AudioSystem::onDefaultSet(pa_context *context, int success, void *data)
{
    auto *self = static_cast<AudioSystem *>(data);
    const uint64_t request = self->mDefaultAnswersDue.front();
    self->mDefaultAnswersDue.pop_front();
    // The error number belongs to the context and a later failure overwrites it, so it is read
    // here and not in the posted call.
    const int code = success ? 0 : pa_context_errno(context);
    self->post([self, request, success, code] { self->onDefaultAnswered(request, success, code); });
}

void AudioSystem::onDefaultDeadline(uint64_t request)
{
    const auto found = mDefaultRequests.find(request);
    if (found == mDefaultRequests.end())
        return;
    // Tells the two ways to run out of time apart: without a confirmation the server was silent;
    // with one, it accepted the change but still reports another default, which the message names.
    if (!found->second.confirmed) {
        finishDefaultRequest(
            request,
            {PA_ERR_TIMEOUT, QStringLiteral("setting the default device: the sound server does not "
                                            "answer")});
        return;
    }
    QByteArray now;
    {
        PulseConnection::Lock lock(*mConnection);
        now = mDefaultIds[sideIndex(found->second.side)];
    }
    finishDefaultRequest(request, {-1, QStringLiteral("setting the default device: the server "
                                                      "kept %1")
                                           .arg(QString::fromUtf8(now))});
}

void AudioSystem::onDefaultAnswered(uint64_t request, bool success, int code)
{
    const auto found = mDefaultRequests.find(request);
    // The request may have ended already, by its deadline or by the loss of the server; a late
    // answer is then ignored.
    if (found == mDefaultRequests.end())
        return;
    if (!success) {
        // A refusal with code 0 would pass for success in AudioError::ok(), so it is given
        // PA_ERR_UNKNOWN.
        finishDefaultRequest(request, {code ? code : PA_ERR_UNKNOWN,
                                       QStringLiteral("setting the default device: %1")
                                           .arg(QString::fromUtf8(pa_strerror(code)))});
        return;
    }
    found->second.confirmed = true;
    // The cache may hold the new default already, because the server's news came before its
    // confirmation or the device was the default all along. No further change would then come to
    // settle the request.
    settleDefaultRequests();
}

// The server confirmed a change, and it is done once the cache reports the new default.
void AudioSystem::settleDefaultRequests()
{
    // The finished ones are collected under the lock and ended after it, so that callers' code
    // does not run with the loop locked and the map is not changed while it is walked.
    std::vector<uint64_t> done;
    {
        PulseConnection::Lock lock(*mConnection);
        for (const auto &[request, change] : mDefaultRequests) {
            if (change.confirmed && mDefaultIds[sideIndex(change.side)] == change.id)
                done.push_back(request);
        }
    }
    for (uint64_t request : done)
        finishDefaultRequest(request, {});
}

void AudioSystem::finishDefaultRequest(uint64_t request, const AudioError &error)
{
    const auto found = mDefaultRequests.find(request);
    if (found == mDefaultRequests.end())
        return;
    // Moved out and erased first, so `done` runs at most once and may start another request. It is
    // skipped when its context is gone.
    DefaultRequest change = std::move(found->second);
    mDefaultRequests.erase(found);
    if (change.context && change.done)
        change.done(error);
}

std::optional<float> AudioSystem::volume(AudioSide side, const QByteArray &id, int channel,
                                         AudioError *error)
{
    checkServer();
    PulseConnection::Lock lock(*mConnection);
    *error = unavailable(QStringLiteral("reading the volume"));
    if (!error->ok())
        return std::nullopt;
    const CachedDevice *device = cached(side, id);
    if (!device) {
        *error = {-1, QStringLiteral("reading the volume: %1").arg(noDevice(id))};
        return std::nullopt;
    }
    // Channels count from 1: a stereo device accepts 1 and 2, stored at positions 0 and 1.
    if (channel < 1 || channel > device->volume.channels) {
        *error = {-1, QStringLiteral("the device has no channel %1").arg(channel)};
        return std::nullopt;
    }
    // PA_VOLUME_NORM is 65536, so a stored 32768 reads as 0.5. A device amplified beyond its
    // nominal volume gives more than 1.
    return static_cast<float>(device->volume.values[channel - 1]) / PA_VOLUME_NORM;
}

AudioError AudioSystem::setVolume(AudioSide side, const QByteArray &id, int channel, float scalar)
{
    PulseConnection::Lock lock(*mConnection);
    if (AudioError error = unavailable(QStringLiteral("setting the volume")); !error.ok())
        return error;
    CachedDevice *device = cached(side, id);
    if (!device)
        return {-1, QStringLiteral("setting the volume: %1").arg(noDevice(id))};
    if (channel < 1 || channel > device->volume.channels)
        return {-1, QStringLiteral("the device has no channel %1").arg(channel)};
    // Kept at once, so that the next channel set is added to this one.
    device->volume.values[channel - 1] =
        static_cast<pa_volume_t>(std::max(0.0f, scalar) * PA_VOLUME_NORM + 0.5f);
    // The server takes the volumes of all channels together. With both channels of a stereo device
    // at 65536, setting channel 1 to 0.5 stores 0.5 * 65536 + 0.5, cut to 32768, and sends 32768
    // and 65536; setting channel 2 to 0.5 right after sends 32768 twice, without waiting for the
    // first answer. Negative scalars become 0; there is no upper limit here.
    const pa_cvolume volume = device->volume;
    pa_context *context = mConnection->context();
    const uint32_t index = device->device.index;
    return sendChange(side, *device,
                      side == AudioSide::Input
                          ? pa_context_set_source_volume_by_index(
                                context, index, &volume, &AudioSystem::onChangeAnswered, this)
                          : pa_context_set_sink_volume_by_index(
                                context, index, &volume, &AudioSystem::onChangeAnswered, this),
                      QStringLiteral("setting the volume"));
}

AudioError AudioSystem::setMute(AudioSide side, const QByteArray &id, bool mute)
{
    PulseConnection::Lock lock(*mConnection);
    if (AudioError error = unavailable(QStringLiteral("setting the mute switch")); !error.ok())
        return error;
    CachedDevice *device = cached(side, id);
    if (!device)
        return {-1, QStringLiteral("setting the mute switch: %1").arg(noDevice(id))};
    // Kept at once like a volume, so a read straight after this call sees the new switch. The
    // count raised in sendChange() protects it from older answers.
    device->device.muted = mute;
    pa_context *context = mConnection->context();
    const uint32_t index = device->device.index;
    return sendChange(side, *device,
                      side == AudioSide::Input
                          ? pa_context_set_source_mute_by_index(
                                context, index, mute, &AudioSystem::onChangeAnswered, this)
                          : pa_context_set_sink_mute_by_index(context, index, mute,
                                                              &AudioSystem::onChangeAnswered, this),
                      QStringLiteral("setting the mute switch"));
}

// Common end of setVolume() and setMute(), called with the loop still locked, so that the count,
// the queue entry and the question that follows are in place before an answer can be handled.
AudioError AudioSystem::sendChange(AudioSide side, CachedDevice &device, pa_operation *operation,
                                   const QString &step)
{
    if (!mConnection->track(operation))
        return mConnection->error(step);
    ++device.changesSent;
    // Stores side and index and not a pointer to the entry, which may have moved or gone by the
    // time the answer comes.
    mChangesDue.push_back({side, device.device.index});
    // Answered after the change: the server's own values then replace the ones kept, also
    // those of a change it refused.
    askDevice(side, device.device.index);
    return {};
}

void AudioSystem::onChangeAnswered(pa_context *, int, void *data)
{
    auto *self = static_cast<AudioSystem *>(data);
    // The entry is taken from the queue even if its device has been removed, to keep later answers
    // matched. The success flag is ignored: the device question sent right after the change brings
    // the values that really hold.
    const auto [side, index] = self->mChangesDue.front();
    self->mChangesDue.pop_front();
    for (CachedDevice &cached : self->mDevices[sideIndex(side)]) {
        if (cached.device.index == index && cached.changesSent > 0)
            --cached.changesSent;
    }
}

std::unique_ptr<RecordStream> AudioSystem::openRecordStream(const AudioDevice &device,
                                                            RecordStream::Callback callback,
                                                            AudioError *error)
{
    {
        // Only the state check needs the lock, and the block releases it before the stream is
        // opened. The stream is given the connection itself, so it can outlive this object.
        PulseConnection::Lock lock(*mConnection);
        *error = unavailable(QStringLiteral("starting the record stream"));
        if (!error->ok())
            return nullptr;
    }
    return RecordStream::open(mConnection, device.id, device.rate, std::move(callback), error);
}
