#include "CliCommand.h"
#include "OmvoHIDUtils.h"
#include "OmvoNotificationCenter.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Nothing more can be done in a signal handler; a full pipe already says "stop".
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

// Ends the event loop on Ctrl-C or SIGTERM, so that the devices are let go of properly.
bool quitOnInterrupt()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

void printAs(const char *notification, const char *kind, QObject *context)
{
    OmvoNotificationCenter::defaultCenter().addObserver(
        QLatin1String(notification),
        [kind](const OmvoNotification &note) {
            Cli::print(QStringLiteral("%1\t%2\t%3")
                           .arg(QLatin1String(kind), note.deviceName())
                           .arg(note.usage()));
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
    if (!quitOnInterrupt())
        return Cli::fail(QStringLiteral("cannot catch interrupts"));

    QObject observers;
    printAs(OmvoDeviceAddedNotification, "added", &observers);
    printAs(OmvoDeviceRemovedNotification, "removed", &observers);
    printAs(OmvoButtonPressedNotification, "pressed", &observers);
    printAs(OmvoButtonReleasedNotification, "released", &observers);
    if (OmvoHIDUtils::initializeHIDUtils(cataloguePath) != 0)
        return Cli::fail(QStringLiteral("the device monitor cannot start (no udev?)"));
    QCoreApplication::exec();
    OmvoHIDUtils::shutDownHIDUtils();
    return 0;
}
