/*
 * Turns blocking calls into asynchronous libpulse operations: a caller takes the connection's
 * lock, starts an operation with an answer struct on its own stack and waits in await() while a
 * callback on the loop's thread fills the struct and signals. Listings and lookups collect into
 * DeviceQuery, plain commands into SuccessResult. Most methods take the lock themselves, but
 * readVolume relies on its caller's lock. Change events travel the other way, from the loop's
 * thread to mListener. mDefaultIds, touched from both directions under the lock, holds the last
 * known default of each side.
 */
#include "AudioSystem.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <chrono>
#include <thread>

namespace {

// The place of a side in mDefaultIds and in the array of fresh names in onServerChanged; both must
// keep the input first.
int sideIndex(AudioSide side)
{
    return side == AudioSide::Input ? 0 : 1;
}

// A USB id property: four hex digits; 0 when absent or not a number.
uint16_t usbId(const pa_proplist *properties, const char *key)
{
    const char *text = pa_proplist_gets(properties, key);
    bool ok = false;
    // Read as hexadecimal: "1b3f" gives 6975. A missing property leaves ok false, so it ends as 0
    // like text that is no number.
    const uint value = text ? QString::fromLatin1(text).toUInt(&ok, 16) : 0;
    // A number above 16 bits is refused, not cut: "11b3f" would otherwise turn into 1b3f, the id
    // of something else.
    return ok && value <= 0xffff ? uint16_t(value) : 0;
}

// Fills what sources and sinks have in common under the same field names. The overloads below add
// what differs; isDefault stays false until devices() compares the names.
template <typename Info> AudioDevice deviceFrom(const Info *info)
{
    AudioDevice device;
    // The info struct is valid only during the callback, so its strings are copied into the
    // device.
    device.id = info->name;
    const char *product = pa_proplist_gets(info->proplist, "device.product.name");
    // An empty product name counts as a missing one.
    device.name = QString::fromUtf8(product && *product ? product : info->description);
    device.usbVendor = usbId(info->proplist, "device.vendor.id");
    device.usbProduct = usbId(info->proplist, "device.product.id");
    device.index = info->index;
    device.rate = info->sample_spec.rate;
    device.channels = info->sample_spec.channels;
    device.hasStream = info->sample_spec.channels > 0;
    device.canBeDefault = device.hasStream;
    device.muted = info->mute != 0;
    // A device without ports has no active port, and a port of unknown availability is not
    // reported as unplugged.
    device.unplugged = info->active_port && info->active_port->available == PA_PORT_AVAILABLE_NO;
    return device;
}

AudioDevice deviceFrom(const pa_source_info *info)
{
    // The explicit template argument is needed: a plain deviceFrom(info) would pick this overload
    // again and recurse without end.
    AudioDevice device = deviceFrom<pa_source_info>(info);
    device.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    // Overrides the template's value, which knows nothing of monitors.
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

// The answer of an operation that only succeeds or fails; wakes the waiting caller.
struct SuccessResult
{
    // Needed by the static callback, which gets nothing but this struct, to wake the waiting
    // thread.
    PulseConnection *connection;
    bool success = false;

    static void done(pa_context *, int success, void *data)
    {
        auto *result = static_cast<SuccessResult *>(data);
        // The server's verdict, apart from await()'s result: an operation can finish properly and
        // still carry a refusal, so callers check both.
        result->success = success;
        result->connection->signal();
    }
};

} // namespace

// Collects the answer of one list or lookup operation.
struct AudioSystem::DeviceQuery
{
    PulseConnection *connection;
    std::vector<AudioDevice> devices;
    // Runs parallel to devices: the same index means the same device.
    std::vector<pa_cvolume> volumes;

    template <typename Info>
    static void collect(pa_context *, const Info *info, int eol, void *data)
    {
        auto *query = static_cast<DeviceQuery *>(data);
        // The last call carries no info: eol is positive at the end of the list and negative on
        // failure. The waiter is woken just once, after all entries are in.
        if (eol || !info) {
            query->connection->signal();
            return;
        }
        // Overload resolution picks the source or sink version here, so monitor and suspended are
        // filled too.
        query->devices.push_back(deviceFrom(info));
        query->volumes.push_back(info->volume);
    }
};

std::unique_ptr<AudioSystem> AudioSystem::connect(AudioError *error)
{
    auto connection = PulseConnection::open(error);
    if (!connection)
        return nullptr;
    return std::unique_ptr<AudioSystem>(new AudioSystem(std::move(connection)));
}

AudioSystem::AudioSystem(std::unique_ptr<PulseConnection> connection)
    : mConnection(std::move(connection))
{
}

AudioSystem::~AudioSystem() = default;

std::optional<AudioDevice> AudioSystem::defaultDevice(AudioSide side, AudioError *error)
{
    for (const AudioDevice &device : devices(side, error)) {
        if (device.isDefault)
            return device;
    }
    // devices() clears the error on success, so ok here means the list was read but no entry was
    // marked; a failed listing keeps its own reason.
    if (error->ok())
        *error = {-1, QStringLiteral("the sound server has no default %1 device")
                          .arg(side == AudioSide::Input ? QStringLiteral("input")
                                                        : QStringLiteral("output"))};
    return std::nullopt;
}

std::optional<AudioDevice> AudioSystem::defaultMicrophone(AudioError *error)
{
    auto device = defaultDevice(AudioSide::Input, error);
    // An empty result passes through with the error that defaultDevice has set.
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
    // Asked before the lock below is taken, because defaultId takes the lock itself.
    const QByteArray defaultName = defaultId(side, error);
    if (!error->ok())
        return {};
    DeviceQuery query{mConnection.get(), {}, {}};
    {
        // Held from starting the operation to reading its error, so that the context's last error
        // still belongs to this listing.
        PulseConnection::Lock lock(*mConnection);
        pa_context *context = mConnection->context();
        const bool listDone = mConnection->await(
            side == AudioSide::Input ? pa_context_get_source_info_list(
                                           context, &DeviceQuery::collect<pa_source_info>, &query)
                                     : pa_context_get_sink_info_list(
                                           context, &DeviceQuery::collect<pa_sink_info>, &query));
        if (!listDone) {
            *error = mConnection->error(QStringLiteral("listing the audio devices"));
            return {};
        }
    }
    for (AudioDevice &device : query.devices)
        device.isDefault = device.id == defaultName;
    *error = {};
    return query.devices;
}

std::optional<AudioDevice> AudioSystem::findDevice(AudioSide side, const QByteArray &id,
                                                   AudioError *error)
{
    for (const AudioDevice &device : devices(side, error)) {
        if (device.id == id)
            return device;
    }
    // Tells an unknown name from a failed listing, whose error is left as it is.
    if (error->ok())
        *error = {-1, QStringLiteral("no audio device named %1").arg(QString::fromUtf8(id))};
    return std::nullopt;
}

AudioError AudioSystem::setDefaultDevice(AudioSide side, const QByteArray &id)
{
    AudioError error;
    // A name that is not listed on this side is refused before the server is asked to change
    // anything.
    if (!findDevice(side, id, &error))
        return error;
    SuccessResult result{mConnection.get()};
    constexpr auto done = &SuccessResult::done;
    {
        PulseConnection::Lock lock(*mConnection);
        pa_context *context = mConnection->context();
        const bool finished = mConnection->await(
            side == AudioSide::Input
                ? pa_context_set_default_source(context, id.constData(), done, &result)
                : pa_context_set_default_sink(context, id.constData(), done, &result));
        // Covers both a missing answer and an answer that says no.
        if (!finished || !result.success)
            return mConnection->error(QStringLiteral("setting the default device"));
    }
    // PipeWire's session manager makes the choice the default a moment after the server
    // confirmed it; until then new streams still go to the old default. The call returns once
    // the server reports the new one.
    const auto until = std::chrono::steady_clock::now() + PulseConnection::kTimeLimit;
    // Asks anew on each round, with the lock free in between. A failed query returns an empty
    // name, which differs from the id, so the loop body is entered and the error is seen.
    for (QByteArray now; (now = defaultId(side, &error)) != id;) {
        if (!error.ok())
            return error;
        // With a limit of 2000 ms and pauses of 10 ms this gives up after about 200 rounds at
        // most.
        if (std::chrono::steady_clock::now() >= until)
            return {-1, QStringLiteral("setting the default device: the server kept %1")
                            .arg(QString::fromUtf8(now))};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

QByteArray AudioSystem::defaultId(AudioSide side, AudioError *error)
{
    // Lives on the stack while await() blocks; the callback reaches it through the data pointer.
    struct ServerQuery
    {
        PulseConnection *connection;
        QByteArray defaultId;
        AudioSide side;
    } server{mConnection.get(), {}, side};
    PulseConnection::Lock lock(*mConnection);
    const bool done = mConnection->await(pa_context_get_server_info(
        mConnection->context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *asked = static_cast<ServerQuery *>(data);
            if (info) {
                asked->defaultId = asked->side == AudioSide::Input ? info->default_source_name
                                                                   : info->default_sink_name;
            }
            // Signals even without info, or the caller would sit out the whole time limit.
            asked->connection->signal();
        },
        &server));
    *error = done ? AudioError{} : mConnection->error(QStringLiteral("asking for the defaults"));
    // Remembered for onServerChanged, which reports a side when the server's name differs from
    // this one. Written under the lock, since the loop's thread reads it too. A failed query
    // leaves the old name in place.
    if (done)
        mDefaultIds[sideIndex(side)] = server.defaultId;
    return server.defaultId;
}

// Hands back the volumes of all channels, not just the one asked for, because setVolume has to
// send the full set.
AudioError AudioSystem::readVolume(AudioSide side, const QByteArray &id, int channel,
                                   pa_cvolume *volume)
{
    DeviceQuery query{mConnection.get(), {}, {}};
    pa_context *context = mConnection->context();
    const bool found = mConnection->await(
        side == AudioSide::Input
            ? pa_context_get_source_info_by_name(context, id.constData(),
                                                 &DeviceQuery::collect<pa_source_info>, &query)
            : pa_context_get_sink_info_by_name(context, id.constData(),
                                               &DeviceQuery::collect<pa_sink_info>, &query));
    // A name the server does not know ends the lookup normally but with nothing collected, hence
    // the check for empty.
    if (!found || query.volumes.empty())
        return mConnection->error(QStringLiteral("reading the volume"));
    *volume = query.volumes.front();
    // Channels count from 1, so a stereo device takes 1 and 2; 0 and 3 are errors. Callers index
    // with channel - 1 only after this check.
    if (channel < 1 || channel > volume->channels)
        return {-1, QStringLiteral("the device has no channel %1").arg(channel)};
    return {};
}

std::optional<float> AudioSystem::volume(AudioSide side, const QByteArray &id, int channel,
                                         AudioError *error)
{
    pa_cvolume volume{};
    {
        PulseConnection::Lock lock(*mConnection);
        *error = readVolume(side, id, channel, &volume);
    }
    if (!error->ok())
        return std::nullopt;
    // PA_VOLUME_NORM is 65536, so a stored 32768 gives 0.5 and a boosted 98304 gives 1.5.
    return static_cast<float>(volume.values[channel - 1]) / PA_VOLUME_NORM;
}

// The server takes the volumes of all channels at once, so this reads them, changes one and sends
// all back. Setting channel 2 to 0.5 turns {65536, 65536} into {65536, 32768}.
AudioError AudioSystem::setVolume(AudioSide side, const QByteArray &id, int channel, float scalar)
{
    PulseConnection::Lock lock(*mConnection);
    pa_cvolume volume{};
    if (AudioError error = readVolume(side, id, channel, &volume); !error.ok())
        return error;
    // Negative values become 0; values above 1 are passed on as a boost. Adding 0.5 rounds to the
    // nearest step: 0.3 gives 19660.8, stored as 19661.
    volume.values[channel - 1] =
        static_cast<pa_volume_t>(std::max(0.0f, scalar) * PA_VOLUME_NORM + 0.5f);
    pa_context *context = mConnection->context();

    SuccessResult result{mConnection.get()};
    constexpr auto done = &SuccessResult::done;
    const bool finished = mConnection->await(
        side == AudioSide::Input
            ? pa_context_set_source_volume_by_name(context, id.constData(), &volume, done, &result)
            : pa_context_set_sink_volume_by_name(context, id.constData(), &volume, done, &result));
    if (!finished || !result.success)
        return mConnection->error(QStringLiteral("setting the volume"));
    return {};
}

AudioError AudioSystem::setMute(AudioSide side, const QByteArray &id, bool mute)
{
    SuccessResult result{mConnection.get()};
    constexpr auto done = &SuccessResult::done;
    // Taken before the operation is created, as await() needs the lock held and releases it only
    // while it sleeps.
    PulseConnection::Lock lock(*mConnection);
    pa_context *context = mConnection->context();
    const bool finished = mConnection->await(
        side == AudioSide::Input
            ? pa_context_set_source_mute_by_name(context, id.constData(), mute, done, &result)
            : pa_context_set_sink_mute_by_name(context, id.constData(), mute, done, &result));
    if (!finished || !result.success)
        return mConnection->error(QStringLiteral("setting the mute switch"));
    return {};
}

bool AudioSystem::connected() const
{
    // ready() takes the lock, so this must not be called from a listener, which runs on the loop's
    // thread.
    return mConnection->ready();
}

AudioError AudioSystem::setListener(Listener listener)
{
    // Callbacks run with this lock held, so none of them can meet a listener that is half
    // replaced.
    PulseConnection::Lock lock(*mConnection);
    mListener = std::move(listener);
    pa_context *context = mConnection->context();
    if (!mListener) {
        // Both ways to the listener are cut, change events and the loss of the server; a query
        // already under way checks mListener itself.
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        mConnection->setOnLost({});
        return {};
    }
    // The loss concerns no single side, so it is reported once for each.
    mConnection->setOnLost([this] {
        for (AudioSide side : {AudioSide::Input, AudioSide::Output})
            mListener(Change::ServerLost, side);
    });
    // The type packs the kind of object together with what happened to it; the mask keeps the
    // kind, so new, changed and removed devices take the same path.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context *, pa_subscription_event_type_t type, uint32_t, void *data) {
            auto *self = static_cast<AudioSystem *>(data);
            // A device that goes away is a change of its side too: a listener that follows
            // one device learns that it is gone.
            switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
            case PA_SUBSCRIPTION_EVENT_SOURCE:
                self->mListener(Change::Device, AudioSide::Input);
                break;
            case PA_SUBSCRIPTION_EVENT_SINK:
                self->mListener(Change::Device, AudioSide::Output);
                break;
            case PA_SUBSCRIPTION_EVENT_SERVER:
                // The event does not say what changed, so the defaults have to be asked for and
                // compared.
                self->onServerChanged();
                break;
            }
        },
        this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    // The answer comes back on the loop; subscribing is confirmed by the first event.
    pa_operation *operation = pa_context_subscribe(context, mask, nullptr, nullptr);
    // No operation means that the request could not even be sent, for instance on a lost
    // connection.
    if (!operation)
        return mConnection->error(QStringLiteral("listening for device changes"));
    pa_operation_unref(operation);
    return {};
}

// Runs on the loop's thread: asks which devices are the defaults now and reports the sides
// whose default changed, without waiting for the answer.
void AudioSystem::onServerChanged()
{
    // await() cannot be used here: it would block the very thread that has to deliver the answer.
    pa_operation *operation = pa_context_get_server_info(
        mConnection->context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *self = static_cast<AudioSystem *>(data);
            // The listener may have been removed between the request and this answer.
            if (!info || !self->mListener)
                return;
            // In the order of sideIndex: source first, then sink.
            const QByteArray now[2] = {info->default_source_name, info->default_sink_name};
            for (AudioSide side : {AudioSide::Input, AudioSide::Output}) {
                QByteArray &known = self->mDefaultIds[sideIndex(side)];
                // Server events also come for other reasons, so an unchanged name is not reported.
                // Before any default is known the stored name is empty, and the first named
                // default counts as a change.
                if (known != now[sideIndex(side)]) {
                    // Stored before the listener is called, so a repeated event with the same name
                    // stays silent.
                    known = now[sideIndex(side)];
                    self->mListener(Change::DefaultDevice, side);
                }
            }
        },
        this);
    // Gives up this reference only; the request goes on and its callback still runs.
    if (operation)
        pa_operation_unref(operation);
}

std::unique_ptr<RecordStream> AudioSystem::openRecordStream(const AudioDevice &device,
                                                            RecordStream::Callback callback,
                                                            AudioError *error)
{
    // The stream keeps a reference to the connection, not ownership of it.
    return RecordStream::open(*mConnection, device.id, device.rate, std::move(callback), error);
}
