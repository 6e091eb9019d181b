/*
 * Finds the command named by the first argument and runs it with the remaining ones; its status
 * becomes the exit code. A command either finishes at once or returns kInEventLoop and leaves a
 * continuation, which runs after the event loop has ended and gives the next status.
 */
#include "CliCommand.h"
#include "Variant.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

namespace {

// A command that waits for an event goes on in the program's one event loop, run here.
int run(const CliCommand &command, const QStringList &args)
{
    int status = command.run(args);
    // A loop, not a single test, as a continuation may itself ask for another round of events.
    while (status == Cli::kInEventLoop) {
        const std::function<int()> then = Cli::takeContinuation();
        QCoreApplication::exec();
        status = then();
    }
    return status;
}

// Returns the exit code too: 0 for help that was asked for, on stdout, and 1 when the command is
// missing, on stderr.
int usage(FILE *out)
{
    std::fprintf(out, "usage: %s COMMAND [ARGS]\n       %s --version\n\ncommands:\n",
                 Variant::kCliName, Variant::kCliName);
    for (const CliCommand &command : cliCommands())
        std::fprintf(out, "  %-12s %s\n", command.name, command.help);
    std::fprintf(out, "\n'%s COMMAND --help' describes one command.\n", Variant::kCliName);
    return out == stdout ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(Variant::kCliName));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help"))
        return usage(stdout);
    if (name == QLatin1String("--version")) {
        std::printf("%s %s\n", Variant::kCliName, Variant::kVersion);
        return 0;
    }
    for (const CliCommand &command : cliCommands()) {
        // Help is looked for before the command runs, so asking for it starts no work.
        if (name == QLatin1String(command.name))
            return Cli::wantsHelp(args) ? Cli::showHelp(command) : run(command, args);
    }
    return Cli::fail(QStringLiteral("unknown command '%1' (see --help)").arg(name));
}
