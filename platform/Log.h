#pragma once

#include <QString>

#include <functional>

// The program's single door to the system log (syslog). Diagnostics that the programs print on
// standard output or standard error do not go through here. It lives in its own shared
// library, so that a process has one, whichever libraries log through it.
#define OMVO_LOG_EXPORT __attribute__((visibility("default")))

namespace Log {

enum class Level
{
    Info,
    Warning,
    Error
};

OMVO_LOG_EXPORT void write(Level level, const QString &line);
inline void info(const QString &line)
{
    write(Level::Info, line);
}
inline void warning(const QString &line)
{
    write(Level::Warning, line);
}
inline void error(const QString &line)
{
    write(Level::Error, line);
}

// Receives every line as well as the system log; tests use it to read what was logged.
using Sink = std::function<void(Level, const QString &)>;
OMVO_LOG_EXPORT void setSink(Sink sink);

} // namespace Log
