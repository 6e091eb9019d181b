#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>

// One subcommand of the command-line companion. run() gets the arguments after the
// subcommand's name and returns the exit status, or Cli::kInEventLoop when it goes on in
// main's event loop.
struct CliCommand
{
    const char *name;
    const char *synopsis; // arguments, for the usage line
    const char *help;     // what it does, shown by --help
    int (*run)(const QStringList &args);
};

std::span<const CliCommand> cliCommands();

namespace Cli {
// What run() returns when the command waits for an event: main runs the program's one event
// loop until the command quits it (QCoreApplication::quit), then the continuation the command
// left with inEventLoop(), whose result is the status (or kInEventLoop again).
constexpr int kInEventLoop = -1;
// Leaves the command's continuation for main; returns kInEventLoop.
int inEventLoop(std::function<int()> then);
// The continuation left by the command that returned kInEventLoop (main's part).
std::function<int()> takeContinuation();

// Writes "<program>: <message>" to standard error and returns the failure status 1.
int fail(const QString &message);
// Prints text to standard output, followed by a line break.
void print(const QString &text);
bool wantsHelp(const QStringList &args);
// The usage and help of a command on standard output; returns 0.
int showHelp(const CliCommand &command);
// A USB id as the catalogue and lsusb show it: 0x0d8c.
QString hex4(int32_t value);
} // namespace Cli
