#include "Log.h"

#include <QLoggingCategory>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include <syslog.h>

namespace Log {
namespace {

std::mutex mutex;
Sink sink;
// The Qt categories by name, made when first used: off until a rule turns them on.
std::map<std::string_view, std::unique_ptr<QLoggingCategory>> categories;

int priorityOf(Level level)
{
    switch (level) {
    case Level::Debug:
        return LOG_DEBUG;
    case Level::Info:
        return LOG_INFO;
    case Level::Warning:
        return LOG_WARNING;
    case Level::Error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

QtMsgType messageTypeOf(Level level)
{
    switch (level) {
    case Level::Debug:
        return QtDebugMsg;
    case Level::Info:
        return QtInfoMsg;
    case Level::Warning:
        return QtWarningMsg;
    case Level::Error:
        return QtCriticalMsg;
    }
    return QtInfoMsg;
}

// With mutex held.
const QLoggingCategory &categoryNamed(const char *name)
{
    auto &category = categories[name];
    if (!category)
        category = std::make_unique<QLoggingCategory>(name, QtFatalMsg);
    return *category;
}

} // namespace

void write(const char *category, Level level, const QString &line)
{
    const QByteArray text = line.toUtf8();
    // "%s" keeps a line that holds a '%' from being read as a format.
    if (level != Level::Debug)
        syslog(LOG_USER | priorityOf(level), "%s", text.constData());
    std::lock_guard lock(mutex);
    if (categoryNamed(category).isEnabled(messageTypeOf(level)))
        std::fprintf(stderr, "%s: %s\n", category, text.constData());
    if (sink)
        sink(level, line);
}

void setVerbose(bool verbose)
{
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("omvo.*=true")
                                             : QStringLiteral("omvo.*=false"));
}

void setSink(Sink newSink)
{
    std::lock_guard lock(mutex);
    sink = std::move(newSink);
}

} // namespace Log
