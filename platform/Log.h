#pragma once

#include <QString>

#include <functional>

// The programs' one log path. Every line goes to the system log (syslog, the journal on most
// desktops) under its subsystem's category ("omvo.audio", "omvo.device" ...), and also to
// standard error when the program runs with --verbose or QT_LOGGING_RULES turns the category on
// ("omvo.audio=true", "omvo.*.debug=true"). It lives in its own shared library, so that a
// process has one, whichever libraries log through it.
#define OMVO_LOG_EXPORT __attribute__((visibility("default")))

// The category of the code that includes this header; each library sets its own.
#ifndef OMVO_LOG_CATEGORY
#define OMVO_LOG_CATEGORY "omvo"
#endif

namespace Log {

enum class Level
{
    Debug, // standard error only, when asked for
    Info,
    Warning,
    Error
};

// category must be a string that lives as long as the process (a literal).
OMVO_LOG_EXPORT void write(const char *category, Level level, const QString &line);

// Static: each file logs under the category it was built with.
static inline void debug(const QString &line)
{
    write(OMVO_LOG_CATEGORY, Level::Debug, line);
}
static inline void info(const QString &line)
{
    write(OMVO_LOG_CATEGORY, Level::Info, line);
}
static inline void warning(const QString &line)
{
    write(OMVO_LOG_CATEGORY, Level::Warning, line);
}
static inline void error(const QString &line)
{
    write(OMVO_LOG_CATEGORY, Level::Error, line);
}

// Every category on standard error as well (--verbose); QT_LOGGING_RULES still has the last word.
OMVO_LOG_EXPORT void setVerbose(bool verbose);

// Receives every line as well as the system log; tests use it to read what was logged.
using Sink = std::function<void(Level, const QString &)>;
OMVO_LOG_EXPORT void setSink(Sink sink);

} // namespace Log
