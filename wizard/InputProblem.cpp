/*
 * Turns the sound server's view of an input device into one problem, and that problem into a
 * sentence for the page. diagnose() fetches the input devices and judges the one whose id matches;
 * if the fetch itself fails, ofServerError() sorts that failure instead. Nothing is kept between
 * calls.
 */
#include "InputProblem.h"

#include "AudioSystem.h"

#include <QCoreApplication>

#include <pulse/error.h>

namespace InputProblem {

Kind ofServerError(AudioSystem *system, const AudioError &error)
{
    if (!system)
        return Kind::NoServer;
    // The timeout is tested before connected(), so a server that did not answer in time is named
    // as silent whatever the state of the connection.
    if (error.code == PA_ERR_TIMEOUT)
        return Kind::ServerNoAnswer;
    // None here does not mean success: the call failed, but neither through a timeout nor through
    // a lost connection.
    return system->connected() ? Kind::None : Kind::ServerGone;
}

Kind diagnose(AudioSystem *system, const QByteArray &deviceId)
{
    if (!system || !system->connected())
        return Kind::ServerGone;
    AudioError error;
    const std::vector<AudioDevice> devices = system->devices(AudioSide::Input, &error);
    if (!error.ok())
        return ofServerError(system, error);
    for (const AudioDevice &device : devices) {
        if (device.id != deviceId)
            continue;
        // The order picks the problem that is named when several hold: a device both muted and
        // suspended gives Muted, and Suspended appears once it is unmuted.
        if (device.unplugged)
            return Kind::Unplugged;
        if (device.muted)
            return Kind::Muted;
        if (device.suspended)
            return Kind::Suspended;
        return Kind::None;
    }
    return Kind::Unplugged;
}

QString sentence(Kind kind, const QString &deviceName)
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Muted:
        return QCoreApplication::translate("InputProblem", "The microphone of the %1 is muted.")
            .arg(deviceName);
    case Kind::Suspended:
        return QCoreApplication::translate(
                   "InputProblem",
                   "The microphone of the %1 is suspended, or another program holds it. Close "
                   "that program or resume the device in the sound settings, then press Back "
                   "and Next.")
            .arg(deviceName);
    case Kind::Unplugged:
        return QCoreApplication::translate(
                   "InputProblem",
                   "The %1 is not plugged in. Plug it in, then press Back and Next.")
            .arg(deviceName);
    case Kind::ServerGone:
        return QCoreApplication::translate(
            "InputProblem",
            "The sound server stopped. Once it runs again, press Back and Next to repeat the "
            "test.");
    case Kind::NoServer:
        return QCoreApplication::translate(
            "InputProblem",
            "No sound server runs, so the device cannot be tested. Start PulseAudio or "
            "PipeWire, then press Back and Next.");
    case Kind::ServerNoAnswer:
        return QCoreApplication::translate(
            "InputProblem",
            "The sound server does not answer. Once it answers again, press Back and Next to "
            "repeat the test.");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

} // namespace InputProblem
