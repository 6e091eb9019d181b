#include "Log.h"

#include <mutex>

#include <syslog.h>

namespace Log {
namespace {

std::mutex sinkMutex;
Sink sink;

int priorityOf(Level level)
{
    switch (level) {
    case Level::Info:
        return LOG_INFO;
    case Level::Warning:
        return LOG_WARNING;
    case Level::Error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

} // namespace

void write(Level level, const QString &line)
{
    // "%s" keeps a line that holds a '%' from being read as a format.
    syslog(LOG_USER | priorityOf(level), "%s", line.toUtf8().constData());
    std::lock_guard lock(sinkMutex);
    if (sink)
        sink(level, line);
}

void setSink(Sink newSink)
{
    std::lock_guard lock(sinkMutex);
    sink = std::move(newSink);
}

} // namespace Log
