#pragma once

// The desktop's sound settings, where the user picks the playback device by hand.
namespace SoundSettings {

// Starts the first program found: pavucontrol, else GNOME's or KDE's sound panel. False when
// none is installed or it cannot be started.
bool open();

} // namespace SoundSettings
