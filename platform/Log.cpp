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

// Each level as syslog and Qt's logging name it, in the order of Level.
struct LevelNames
{
    int priority;
    QtMsgType messageType;
};
constexpr LevelNames kLevels[] = {{LOG_DEBUG, QtDebugMsg},
                                  {LOG_INFO, QtInfoMsg},
                                  {LOG_WARNING, QtWarningMsg},
                                  {LOG_ERR, QtCriticalMsg}};

const LevelNames &namesOf(Level level)
{
    return kLevels[static_cast<int>(level)];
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
        syslog(LOG_USER | namesOf(level).priority, "%s", text.constData());
    std::lock_guard lock(mutex);
    if (categoryNamed(category).isEnabled(namesOf(level).messageType))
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
