/*
 * Holds the table that ties each subcommand's name, usage and help text to the function that runs
 * it, plus the output helpers the commands share. A command normally finishes inside run() and
 * returns its exit status, often straight from fail(). One that has to wait leaves a function with
 * inEventLoop() and returns kInEventLoop; takeContinuation() later hands that function over to be
 * run. The two calls share a single slot in this file, so they must alternate.
 */
#include "CliCommand.h"

#include "Variant.h"

#include <cstdio>
#include <utility>

// The run functions of the table below, each defined in its command's own source file. A new
// command needs a declaration here and a row in the table; a declaration without a definition
// shows up only when linking.
int catalogueCommand(const QStringList &args);
int httpCommand(const QStringList &args);
int nameCommand(const QStringList &args);
int devicesCommand(const QStringList &args);
int durationCommand(const QStringList &args);
int encodeCommand(const QStringList &args);
int levelCommand(const QStringList &args);
int recordCommand(const QStringList &args);
int watchCommand(const QStringList &args);
int prefsCommand(const QStringList &args);
int recordingsCommand(const QStringList &args);
int loginCommand(const QStringList &args);
int profileCommand(const QStringList &args);
int uploadCommand(const QStringList &args);
int unuploadCommand(const QStringList &args);
int titleCommand(const QStringList &args);
int syncCommand(const QStringList &args);
int recordUploadCommand(const QStringList &args);
int updateCheckCommand(const QStringList &args);

std::span<const CliCommand> cliCommands()
{
    // Static because the returned span only points at the rows: they have to outlive the call.
    // Each row follows the field order of CliCommand: name, synopsis, help, run.
    static const CliCommand commands[] = {
        {"prefs", "list | get KEY | set KEY VALUE",
         "show or change the settings (set Password - reads it from standard input)", prefsCommand},
        {"recordings", "[--json]", "list the recordings as the recordings window shows them",
         recordingsCommand},
        {"name", "", "print the path the next take would be saved under", nameCommand},
        {"catalogue", "[FILE]", "list the device catalogue (the shipped one, or FILE)",
         catalogueCommand},
        {"devices", "",
         "list the audio devices: side, default mark, rate, whether the catalogue knows them; "
         "then the input devices: node, name, ids, whether the catalogue takes them",
         devicesCommand},
        {"level", "[--seconds N] [--default]",
         "print the level (0 to 1) of each buffer of the product's input, or of the default "
         "input, as the setup wizard's meter shows it, then the maximum (5 seconds unless N)",
         levelCommand},
        {"record", "--seconds N OUT.aiff",
         "capture N seconds from the default input with the catalogue's gain for it",
         recordCommand},
        {"encode", "{mp3|mp3-hq|wav|wav-hq|external} IN.aiff OUT", "encode a capture file",
         encodeCommand},
        {"duration", "FILE.mp3", "print the playing time of an MP3 file in whole seconds",
         durationCommand},
        {"http", "get [--allow-empty] ADDRESS | download ADDRESS FILE",
         "send a request or download a file as the application does (through the desktop's "
         "proxy) and print the reply or the failure",
         httpCommand},
        {"login", "", "log in with the account of the settings and print its user id",
         loginCommand},
        {"upload", "FILE",
         "upload a recording of the recordings folder, store its link in the recordings list and "
         "print it",
         uploadCommand},
        {"unupload", "FILE",
         "remove the server copy of a recording and its link from the recordings list",
         unuploadCommand},
        {"title", "FILE", "fetch the title of an uploaded recording, store and print it",
         titleCommand},
        {"sync", "[--apply]",
         "list the uploaded recordings whose local file or server copy is missing, with the "
         "default action; --apply carries them out (upload again, download, drop the record)",
         syncCommand},
        {"profile", "", "print the address of the account's profile page", profileCommand},
        {"record-upload", "--seconds N",
         "record N seconds from the default input and send them to the server while they are "
         "recorded, as the Record and upload mode does; print the link and the time from the "
         "stop to the link",
         recordUploadCommand},
        {"update-check", "[--from ADDRESS] [--own-version VERSION]",
         "read the update file (from the build's update host, or ADDRESS) and print \"newer "
         "VERSION ADDRESS\" or \"up to date\"; the daily check of the application is not "
         "touched",
         updateCheckCommand},
        {"watch", "[--catalogue FILE]",
         "print the device notifications (added, removed, pressed, released) until interrupted",
         watchCommand},
    };
    return commands;
}

namespace {

// The one pending continuation, empty when no command is waiting.
std::function<int()> continuation;

} // namespace

namespace Cli {

// Replaces whatever the slot still holds, so a command can leave only one continuation at a time.
// Returning kInEventLoop lets a command end with "return inEventLoop(...)". That value is -1,
// which a command must therefore not use as an ordinary exit status.
int inEventLoop(std::function<int()> then)
{
    continuation = std::move(then);
    return kInEventLoop;
}

std::function<int()> takeContinuation()
{
    // The slot is emptied before the caller runs the function, so a continuation may itself call
    // inEventLoop() without overwriting the function being executed. With nothing left to take,
    // the result is an empty std::function, which must not be called.
    return std::exchange(continuation, nullptr);
}

// Returns the status so that a command can report and leave in one statement. Trimming drops a
// line break at the end of a library's error text, which would otherwise add an empty line.
int fail(const QString &message)
{
    // One line each, however the reason ended.
    std::fprintf(stderr, "%s: %s\n", Variant::kCliName,
                 message.trimmed().toLocal8Bit().constData());
    return 1;
}

void print(const QString &text)
{
    // Written with fputs, not as a printf format, so a percent sign in a path or title comes out
    // unchanged.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

bool wantsHelp(const QStringList &args)
{
    // Either option counts at any position, even where another option's value would stand.
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

int showHelp(const CliCommand &command)
{
    // Every field goes through %s, so a command without arguments needs an empty synopsis in the
    // table, not a null pointer.
    std::printf("usage: %s %s %s\n\n%s\n", Variant::kCliName, command.name, command.synopsis,
                command.help);
    return 0;
}

QString hex4(int32_t value)
{
    // The cast keeps a negative value from being printed with a minus sign. Four is the least
    // number of digits, not the most: 1 gives 0x0001, 0x12345 keeps all five digits, and -1 gives
    // 0xffffffff.
    return QStringLiteral("0x%1").arg(static_cast<uint32_t>(value), 4, 16, QLatin1Char('0'));
}

} // namespace Cli
