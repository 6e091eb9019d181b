// A test program reduced to what matters when it crashes: it starts kwibbel-server, writes the
// server's process id on its standard output, and kills itself as soon as its standard input
// ends. KwibbelServerProcessTest looks at what it leaves behind.
#include "KwibbelServerProcess.h"
#include "TestEnvironment.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    KwibbelServerProcess server;
    try {
        server.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(server.processId()));
    std::fflush(stdout);
    char byte;
    ssize_t got;
    do
        got = ::read(STDIN_FILENO, &byte, 1);
    while (got > 0 || (got < 0 && errno == EINTR));
    // No destructor runs, as in a crash.
    std::raise(SIGKILL);
}
