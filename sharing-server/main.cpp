// kwibbel-server: the reference sharing server.
//   kwibbel-server [--config FILE] [--data DIR] [--database URL] [--listen HOST:PORT]
//                  [--public-host [https://]HOST[:PORT]] [--allowed-host HOST[:PORT]]...
//                  [--max-upload BYTES] [--max-parts N] [--quota BYTES]
//                  [--request-timeout SECONDS] [--body-timeout SECONDS]
//                  [--max-connections N] [--max-connections-per-address N]
//                  [--take-expiry SECONDS] [--session-expiry SECONDS]
//                  [--login-failures N] [--login-delay SECONDS] [--login-lockout SECONDS]
//                  [--max-misses N] [--password-checkers N] [--trusted-proxy ADDRESS]...
//                  [--recording-expiry SECONDS]
//                  [--operator-name NAME] [--operator-url URL]
//   kwibbel-server [--data DIR] [--database URL] user add NAME   (password on standard input)
//   kwibbel-server migrate --from DIR --to URL
#include "ForwardedFor.h"
#include "KwibbelServer.h"
#include "KwibbelStore.h"
#include "PostgresStore.h"
#include "SqliteStore.h"
#include "StoreMigration.h"
#include "WaveformProcess.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the command line and the config files ask for. parse() fills it in, and settings that
// nobody names keep the defaults of Config and Limits.
struct Options
{
    // parse() puts the default folder here before it reads the first option.
    fs::path dataDir;
    // A PostgreSQL connection string; empty: SQLite in the data folder.
    std::string database;
    // What migrate copies from where to where.
    fs::path migrateFrom;
    // main() accepts these two only together with the migrate command, and that command only with
    // both.
    std::string migrateTo;
    KwibbelServer::Config server;
    KwibbelStore::Limits limits;
    // The words that are not options, in order: "user", "add" and the name, for example. Empty
    // means serve.
    std::vector<std::string> command;
};

// Takes the stream because the same text is an error message on stderr and the answer to --help on
// stdout.
void printUsage(FILE *out)
{
    std::fputs("usage: kwibbel-server [--config FILE] [--data DIR] [--database URL]\n"
               "                      [--listen HOST:PORT]\n"
               "                      [--public-host [https://]HOST[:PORT]]\n"
               "                      [--allowed-host HOST[:PORT]]...\n"
               "                      [--max-upload BYTES] [--max-parts N] [--quota BYTES]\n"
               "                      [--request-timeout SECONDS] [--body-timeout SECONDS]\n"
               "                      [--max-connections N] [--max-connections-per-address N]\n"
               "                      [--take-expiry SECONDS] [--session-expiry SECONDS]\n"
               "                      [--login-failures N] [--login-delay SECONDS]\n"
               "                      [--login-lockout SECONDS] [--max-misses N]\n"
               "                      [--password-checkers N] [--trusted-proxy ADDRESS]...\n"
               "                      [--recording-expiry SECONDS]\n"
               "                      [--operator-name NAME] [--operator-url URL]\n"
               "       kwibbel-server [--data DIR] [--database URL] user add NAME\n"
               "                      (password on standard input)\n"
               "       kwibbel-server migrate --from DIR --to URL\n"
               "       kwibbel-server --help | --version\n",
               out);
}

// Returns the exit code for a wrong command line, so callers can write "return usage()"; failures
// while running give 1 instead.
int usage()
{
    printUsage(stderr);
    return 2;
}

void help()
{
    std::puts("kwibbel-server: the sharing server of the voice messages, for self-hosting.\n");
    printUsage(stdout);
    std::puts("\nSee man kwibbel-server for the options.");
}

// XDG_DATA_HOME wins unless it is unset or empty, then HOME: /home/a gives
// /home/a/.local/share/kwibbel-server. Without either, the folder is relative to the current
// directory.
fs::path defaultDataDir()
{
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "kwibbel-server";
    const char *home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".local/share/kwibbel-server";
}

bool parseListen(const std::string &text, KwibbelServer::Config &config)
{
    // The last colon separates the port, so an IPv6 address keeps its own: "::1:8080" is host
    // "::1" and port 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    config.listenHost = text.substr(0, colon);
    char *end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    // Stored before it is checked; when this returns false, parse() gives up and the value is not
    // used.
    config.listenPort = int(port);
    return *end == '\0' && port >= 0 && port <= 65535;
}

// Seconds, fractions allowed ("0.5"); nothing unless a number from 0 to about 30 years.
std::optional<std::chrono::milliseconds> parseSeconds(const char *text)
{
    char *end = nullptr;
    const double seconds = std::strtod(text, &end);
    // *end catches trailing text, as in "5s", and the negated comparison catches NaN, for which
    // both comparisons are false.
    if (end == text || *end != '\0' || !(seconds >= 0 && seconds < 1e9))
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// A whole number from 0 to 999999999; nothing otherwise.
std::optional<std::size_t> parseCount(const std::string &text)
{
    // Only digits pass, as stoul would accept "-1" and wrap it round to a huge number. Nine digits
    // fit an unsigned long of 32 bits, so stoul cannot throw.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::size_t(std::stoul(text));
}

// A whole number of bytes, nothing else.
std::optional<std::uint64_t> parseBytes(const std::string &text)
{
    // The largest number of 19 digits, 9999999999999999999, is below 2^64, so stoull cannot
    // overflow. Longer texts are refused without a look at their value.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// Sets a duration that must be longer than nothing.
bool setPositive(std::chrono::milliseconds &setting, const char *text)
{
    // The check is on whole milliseconds: "0.0004" is above zero as text but rounds to 0 ms and is
    // refused. A refused value leaves the setting as it was.
    const auto value = parseSeconds(text);
    if (value && value->count() > 0)
        setting = *value;
    return value && value->count() > 0;
}

// Also strips the carriage return that getline leaves at the end of a line from a file with CRLF
// line ends.
std::string trimmed(std::string text)
{
    // For a text of blanks alone the position is npos and everything is erased; below, npos + 1 is
    // 0, which is valid for the empty text.
    text.erase(0, text.find_first_not_of(" \t\r"));
    text.erase(text.find_last_not_of(" \t\r") + 1);
    return text;
}

// The options of a config file: "name = value" lines, as "--name value"; blank lines and lines
// that begin with '#' say nothing. Nothing when it cannot be read or a line is not an option.
std::optional<std::vector<std::string>> configOptions(const std::string &path)
{
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "kwibbel-server: cannot read %s\n", path.c_str());
        return std::nullopt;
    }
    std::vector<std::string> options;
    std::string line;
    // Blank lines and comments are counted too, so the number in the message is the line's place
    // in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' divides the line, so a value may contain more of them, as a database URL
        // ending in "?sslmode=require" does.
        const auto equals = line.find('=');
        const std::string name = trimmed(line.substr(0, equals));
        // Names are written without dashes, which are added below. "config" is refused, so one
        // config file cannot name another.
        if (equals == std::string::npos || name.empty() || name.starts_with("-") ||
            name == "config") {
            std::fprintf(stderr, "kwibbel-server: %s:%d: not \"option = value\"\n", path.c_str(),
                         number);
            return std::nullopt;
        }
        // Name and value become two arguments, as on a command line. Whether the option exists is
        // not checked here: parse() refuses an unknown one.
        options.push_back("--" + name);
        options.push_back(trimmed(line.substr(equals + 1)));
    }
    return options;
}

// The command line's arguments after those of its config file, so that the command line wins.
std::optional<std::vector<std::string>> arguments(int argc, char *argv[])
{
    // Kept apart from the given arguments so that the place of --config on the command line makes
    // no difference.
    std::vector<std::string> fromFile;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        // A --config at the very end has no file name; it goes on to parse(), which refuses it as
        // an unknown option.
        if (std::string(argv[i]) == "--config" && i + 1 < argc) {
            auto options = configOptions(argv[++i]);
            if (!options)
                return std::nullopt;
            fromFile.insert(fromFile.end(), options->begin(), options->end());
        } else {
            given.emplace_back(argv[i]);
        }
    }
    // parse() overwrites a setting each time it is named, so the later command line wins. Options
    // that collect values, such as --allowed-host, keep those of both.
    fromFile.insert(fromFile.end(), given.begin(), given.end());
    return fromFile;
}

// Stops with false at the first option it cannot use, which may leave options half filled; main()
// then shows the usage and uses none of it.
bool parse(const std::vector<std::string> &args, Options &options)
{
    options.dataDir = defaultDataDir();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Part of each option's condition, so an option that lacks its value at the end matches no
        // branch but the one for unknown options and is refused.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--data" && hasValue) {
            options.dataDir = args[++i];
        } else if (arg == "--database" && hasValue) {
            options.database = args[++i];
        } else if (arg == "--from" && hasValue) {
            options.migrateFrom = args[++i];
        } else if (arg == "--to" && hasValue) {
            options.migrateTo = args[++i];
        } else if (arg == "--listen" && hasValue) {
            if (!parseListen(args[++i].c_str(), options.server))
                return false;
        } else if (arg == "--public-host" && hasValue) {
            options.server.publicHost = args[++i].c_str();
        } else if (arg == "--allowed-host" && hasValue) {
            options.server.allowedHosts.push_back(args[++i]);
        } else if (arg == "--max-misses" && hasValue) {
            // atoi gives 0 for text that is no number, so the check below refuses that along with
            // 0 and negative numbers.
            options.server.missesPerMinute = std::atoi(args[++i].c_str());
            if (options.server.missesPerMinute <= 0)
                return false;
        } else if (arg == "--max-upload" && hasValue) {
            // Not checked here: 0, also the result for text that is no number, is refused at the
            // end of parse(), as it is for --max-parts.
            options.limits.maxUploadBytes = std::strtoull(args[++i].c_str(), nullptr, 10);
        } else if (arg == "--quota" && hasValue) {
            // 0: no limit.
            const auto bytes = parseBytes(args[++i]);
            if (!bytes)
                return false;
            options.limits.quotaBytes = *bytes;
        } else if (arg == "--max-parts" && hasValue) {
            options.limits.maxParts = std::atoi(args[++i].c_str());
        } else if (arg == "--request-timeout" && hasValue) {
            if (!setPositive(options.server.requestTimeout, args[++i].c_str()))
                return false;
        } else if (arg == "--take-expiry" && hasValue) {
            if (!setPositive(options.limits.takeExpiry, args[++i].c_str()))
                return false;
        } else if (arg == "--session-expiry" && hasValue) {
            if (!setPositive(options.server.sessionExpiry, args[++i].c_str()))
                return false;
        } else if (arg == "--login-failures" && hasValue) {
            options.server.loginThrottle.failures = std::atoi(args[++i].c_str());
            if (options.server.loginThrottle.failures <= 0)
                return false;
        } else if (arg == "--login-delay" && hasValue) {
            // Not setPositive(), because a delay of 0 is allowed.
            const auto delay = parseSeconds(args[++i].c_str());
            if (!delay)
                return false;
            options.server.loginThrottle.delay = *delay;
        } else if (arg == "--login-lockout" && hasValue) {
            if (!setPositive(options.server.loginThrottle.lockout, args[++i].c_str()))
                return false;
        } else if (arg == "--body-timeout" && hasValue) {
            if (!setPositive(options.server.bodyTimeout, args[++i].c_str()))
                return false;
        } else if (arg == "--max-connections" && hasValue) {
            const long count = std::atol(args[++i].c_str());
            // Checked while still signed: as a size_t, -1 would become an enormous limit.
            if (count <= 0)
                return false;
            options.server.maxConnections = std::size_t(count);
        } else if (arg == "--max-connections-per-address" && hasValue) {
            // 0: no limit, as behind a proxy, whose address is every client's.
            const auto count = parseCount(args[++i]);
            if (!count)
                return false;
            options.server.maxConnectionsPerClient = *count;
        } else if (arg == "--trusted-proxy" && hasValue) {
            const auto address = ForwardedFor::normalAddress(args[++i]);
            if (!address)
                return false;
            options.server.trustedProxies.push_back(*address);
        } else if (arg == "--password-checkers" && hasValue) {
            // 0: one per core, four at most.
            const auto count = parseCount(args[++i]);
            if (!count || *count > 256)
                return false;
            options.server.passwordCheckers = unsigned(*count);
        } else if (arg == "--recording-expiry" && hasValue) {
            // 0: links work until their owners set an expiry.
            const auto expiry = parseSeconds(args[++i].c_str());
            if (!expiry)
                return false;
            options.server.recordingExpiry = *expiry;
        } else if (arg == "--operator-name" && hasValue) {
            options.server.operatorName = args[++i];
        } else if (arg == "--operator-url" && hasValue) {
            // A web page: the footer's link must not run script or lead elsewhere.
            options.server.operatorUrl = args[++i];
            if (!options.server.operatorUrl.starts_with("https://") &&
                !options.server.operatorUrl.starts_with("http://"))
                return false;
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            // The server's own child arrives this way too: "draw-waveform 70 30 536870912" gives
            // four words, with its numbers as text.
            options.command.push_back(arg);
        }
    }
    // Looks at the final values, after a later option may have replaced an earlier one.
    return options.limits.maxUploadBytes > 0 && options.limits.maxParts > 0;
}

// Reads the password as one line from standard input, which keeps it out of the process list,
// where arguments can be seen.
int addUser(KwibbelStore &store, const std::string &name)
{
    std::string password;
    // The newline is dropped. At the end of input the password stays empty, which the check below
    // refuses.
    std::getline(std::cin, password);
    if (name.empty() || password.empty()) {
        std::fputs("kwibbel-server: the user name and the password must not be empty\n", stderr);
        return 1;
    }
    const std::int32_t id = store.addUser(name, password);
    std::printf("added %s (user id %d)\n", name.c_str(), id);
    return 0;
}

int migrate(const Options &options)
{
    // Comes before SqliteStore is given the folder, so a mistyped path ends here with a message of
    // its own.
    if (!fs::exists(SqliteStore::databasePath(options.migrateFrom))) {
        std::fprintf(stderr, "kwibbel-server: %s holds no data of kwibbel-server\n",
                     options.migrateFrom.c_str());
        return 1;
    }
    SqliteStore from(options.migrateFrom, options.limits);
    // Must precede the copy, which expects an empty database that already has the store's schema.
    PostgresStore::prepare(options.migrateTo);
    // Throws unless the copy is complete and committed, so the line below is printed for a
    // finished migration only.
    const auto copied = migrateStore(from, options.migrateTo);
    std::printf("copied %s\n", describeCounts(copied).c_str());
    return 0;
}

// Blocks until the server has stopped. The order matters: signals are blocked first, then the
// server is built and bound, and only then does the thread that waits for signals start.
int serve(KwibbelStore &store, const KwibbelServer::Config &config)
{
    // SIGTERM and SIGINT are taken by one thread that stops the server; the serving threads
    // inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before anything here starts a thread, as a thread takes over the mask of the one
    // that creates it. A thread with SIGTERM unblocked could receive it, and its default action
    // would end the process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A file grown past the size limit is a failed write, answered as one, not the server's end.
    std::signal(SIGXFSZ, SIG_IGN);

    KwibbelServer server(store, config);
    const auto port = server.bind();
    if (!port) {
        std::fprintf(stderr, "kwibbel-server: cannot listen on %s:%d\n", config.listenHost.c_str(),
                     config.listenPort);
        // The waiter does not exist yet, so there is nothing to wake or join.
        return 1;
    }
    // Prints the port that bind() returned rather than the configured one: they differ for port 0,
    // where the system picks a free one.
    std::printf("kwibbel-server: listening on http://%s:%d\n", config.listenHost.c_str(), *port);
    // Into a pipe or a file, stdout is buffered in full, and the line would stay there for as long
    // as run() blocks.
    std::fflush(stdout);

    std::thread waiter([&] {
        int signal = 0;
        // sigwait takes a signal that is pending and blocked, so stop() runs in an ordinary thread
        // and not in a signal handler, where little may be called.
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // run() also ends when listening fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // The waiter uses stopSignals and server by reference, so it must end before they go out of
    // scope; a std::thread destroyed unjoined would also terminate the program.
    waiter.join();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Done before any config file is read, so --version and --help work wherever they stand and
    // even when the config file is broken.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::printf("kwibbel-server %s\n", KWIBBEL_SERVER_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            help();
            return 0;
        }
    }
    const auto args = arguments(argc, argv);
    // No usage here: configOptions() has already said which file or line is wrong.
    if (!args)
        return 2;
    Options options;
    if (!parse(*args, options))
        return usage();
    const bool migrating = options.command == std::vector<std::string>{"migrate"};
    // Each side is true or false, and they must agree: "migrate" without --to compares true with
    // false, and --to without "migrate" false with true. Both end in the usage.
    if (migrating != !options.migrateTo.empty() || migrating != !options.migrateFrom.empty())
        return usage();
    // The server's own child, which decodes a recording's audio for its waveform.
    if (!options.command.empty() && options.command[0] == "draw-waveform")
        return WaveformProcess::drawCommand({options.command.begin() + 1, options.command.end()});
    // Its children are this very program.
    options.server.waveformProgram = "/proc/self/exe";
    // From here on failures arrive as exceptions and become one line on stderr and exit code 1.
    try {
        if (migrating)
            return migrate(options);
        // Opened for serving and for "user add" alike. migrate() has returned by now and opens its
        // own stores, and a draw-waveform child returned earlier still, so it does not touch the
        // data.
        const auto store = KwibbelStore::open(options.dataDir, options.database, options.limits);
        if (options.command.empty())
            return serve(*store, options.server);
        // Exactly three words: a missing name or a word too many falls through to the usage.
        if (options.command.size() == 3 && options.command[0] == "user" &&
            options.command[1] == "add")
            return addUser(*store, options.command[2]);
        return usage();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kwibbel-server: %s\n", e.what());
        return 1;
    }
}
