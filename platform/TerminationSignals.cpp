/*
 * A signal handler writes to one end of a socket pair, and a notifier on the other end wakes the
 * event loop, which then quits.
 */
#include "TerminationSignals.h"

#include "Log.h"

#include <QCoreApplication>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs in signal context, where few functions are allowed; write() is one of them, and the
// non-blocking socket keeps it from stalling.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gPipe[0], &byte, 1);
}
} // namespace

TerminationSignals::TerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) {
        Log::error(QStringLiteral("Cannot watch for termination signals"));
        return;
    }
    mNotifier = std::make_unique<QSocketNotifier>(gPipe[1], QSocketNotifier::Read);
    QObject::connect(mNotifier.get(), &QSocketNotifier::activated, mNotifier.get(), [] {
        char byte;
        // Takes out all waiting bytes, so several signals in a row give one wake-up; read() fails
        // once the socket is empty.
        while (::read(gPipe[1], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The default actions return before the sockets close, so the handler cannot write to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    mNotifier.reset();
    for (int &fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
