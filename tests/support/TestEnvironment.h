#pragma once

#include <QString>

namespace TestEnvironment {
// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the rest of the process.
void isolate();
// That folder.
QString root();
// A new empty folder under it.
QString makeFolder(const QString &name);
// Writes data to a file (creating its folder) and returns the path.
QString writeFile(const QString &path, const QByteArray &data);
// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Whether the sound server of the test is PipeWire's pulse server (tests/support/with-pipewire)
// rather than PulseAudio.
bool onPipeWire();
} // namespace TestEnvironment
