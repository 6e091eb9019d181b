/*
 * Prints a line for each device or button notification until a termination signal ends the event
 * loop. The observers and the signal watcher share one object, which the continuation given to the
 * event loop keeps alive after this command has returned. Once the loop ends, that continuation
 * shuts the monitor down and then releases the object.
 */
#include "CliCommand.h"
#include "OmvoHIDUtils.h"
#include "OmvoNotificationCenter.h"
#include "TerminationSignals.h"

#include <QObject>

#include <cstdio>
#include <memory>

namespace {

void printAs(const char *notification, const char *kind, QObject *context)
{
    OmvoNotificationCenter::defaultCenter().addObserver(
        QLatin1String(notification),
        [kind](const OmvoNotification &note) {
            Cli::print(QStringLiteral("%1\t%2\t%3")
                           .arg(QLatin1String(kind), note.deviceName())
                           .arg(note.usage()));
            // Output to a pipe or file is buffered in blocks, so without this a reader would get
            // the events late.
            std::fflush(stdout);
        },
        context);
}

} // namespace

int watchCommand(const QStringList &args)
{
    QStringList rest = args;
    QString cataloguePath = OmvoHIDUtils::catalogueFilePath();
    if (rest.size() == 2 && rest.first() == QLatin1String("--catalogue"))
        cataloguePath = rest.takeLast();
    else if (!rest.isEmpty())
        return Cli::fail(QStringLiteral("usage: watch [--catalogue FILE]"));
    // Ctrl-C, SIGTERM and a closed terminal end the loop, so the devices are let go of.
    struct Watch
    {
        TerminationSignals termination;
        QObject observers;
    };
    auto watch = std::make_shared<Watch>();
    if (!watch->termination.isWatching())
        return Cli::fail(QStringLiteral("cannot catch interrupts"));

    // Registered before the monitor starts, so that nothing it posts while starting is missed.
    printAs(OmvoDeviceAddedNotification, "added", &watch->observers);
    printAs(OmvoDeviceRemovedNotification, "removed", &watch->observers);
    printAs(OmvoButtonPressedNotification, "pressed", &watch->observers);
    printAs(OmvoButtonReleasedNotification, "released", &watch->observers);
    if (OmvoHIDUtils::initializeHIDUtils(cataloguePath) != 0)
        return Cli::fail(QStringLiteral("the device monitor cannot start (no udev?)"));
    // The lambda holds its own reference to the watch, and is mutable so that it can reset it.
    // Shutting down comes first, while the observers are still registered.
    return Cli::inEventLoop([watch]() mutable {
        OmvoHIDUtils::shutDownHIDUtils();
        watch.reset();
        return 0;
    });
}
