#pragma once

#include <QByteArray>
#include <QString>

class AudioSystem;
struct AudioError;

// Why the product's microphone delivers nothing, when the meter stays empty: what the sound
// server says of the device, so that the page can name the problem instead of showing a blank
// bar.
namespace InputProblem {

enum class Kind
{
    None,          // the device is there and running: the user may just be silent
    Muted,         // its mute switch is on (the page offers to unmute it)
    Suspended,     // the server stopped using it, or another program holds it
    Unplugged,     // it is gone from the server, or its port reports no plug
    ServerGone,    // the sound server stopped or restarted
    NoServer,      // no sound server runs (none could be reached)
    ServerNoAnswer // the sound server runs but does not answer (stalled)
};

// Asks the server about the input device of this server name. `system` may be nullptr (no
// connection).
Kind diagnose(AudioSystem *system, const QByteArray &deviceId);
// The problem that a failed call to the sound server stands for: the server cannot be reached,
// went away or does not answer.
Kind ofServerError(AudioSystem *system, const AudioError &error);
// The sentence the page shows for it, with the device's name as the user knows it; empty for
// None.
QString sentence(Kind kind, const QString &deviceName);

} // namespace InputProblem
