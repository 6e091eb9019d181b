// KwibbelServerProcess as a crashing test meets it: the server must end with the test program
// that started it and must not hold that program's standard error open, or CTest would wait
// for that output for ever. A server that does not come up says why.
#include "KwibbelServerProcess.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// A pipe whose ends close when it goes, or earlier on request.
class Pipe
{
public:
    Pipe()
    {
        if (::pipe2(mEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
    }
    ~Pipe()
    {
        closeReading();
        closeWriting();
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    int reading() const { return mEnds[0]; }
    int writing() const { return mEnds[1]; }
    void closeReading() { closeEnd(mEnds[0]); }
    void closeWriting() { closeEnd(mEnds[1]); }

private:
    static void closeEnd(int &end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    int mEnds[2] = {-1, -1};
};

// A child of this program (a started one, or an orphan handed to it), killed and reaped when
// the test ends before it does.
class Child
{
public:
    explicit Child(pid_t pid) : mPid(pid) {}
    ~Child()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // How it ended (a waitpid status), or nothing when it still runs at the deadline.
    std::optional<int> waitForEnd(Clock::time_point deadline)
    {
        const int handle = int(::syscall(SYS_pidfd_open, mPid, 0));
        if (handle < 0)
            return std::nullopt;
        pollfd ended{handle, POLLIN, 0};
        const bool over = ::poll(&ended, 1, millisecondsUntil(deadline)) == 1;
        ::close(handle);
        int status = 0;
        if (!over || ::waitpid(mPid, &status, WNOHANG) != mPid)
            return std::nullopt;
        mPid = 0;
        return status;
    }

private:
    pid_t mPid;
};

// Reads a line of at most a few characters; empty at the deadline or the end of input.
std::string readLine(int fd, Clock::time_point deadline)
{
    std::string line;
    pollfd input{fd, POLLIN, 0};
    char byte = 0;
    while (byte != '\n' && ::poll(&input, 1, millisecondsUntil(deadline)) == 1 &&
           ::read(fd, &byte, 1) == 1)
        line += byte;
    return line;
}

// Whether the input ends before the deadline: then no process holds its writing end any more.
// What comes before the end is appended to text.
bool readsToEnd(int fd, Clock::time_point deadline, std::string &text)
{
    pollfd input{fd, POLLIN, 0};
    while (::poll(&input, 1, millisecondsUntil(deadline)) == 1) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got > 0)
            text.append(buffer, std::size_t(got));
    }
    return false;
}

// Whether one of the open files of process pid is the pipe that fd reads.
bool holdsPipe(pid_t pid, int fd)
{
    struct stat pipe = {};
    ::fstat(fd, &pipe);
    std::error_code error;
    for (const auto &entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat file = {};
        if (::stat(entry.path().c_str(), &file) == 0 && file.st_dev == pipe.st_dev &&
            file.st_ino == pipe.st_ino)
            return true;
    }
    return false;
}

// The environment of this program with variable set to value.
std::vector<std::string> environmentWith(const std::string &variable, const std::string &value)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        if (!std::string(*entry).starts_with(variable + '='))
            environment.emplace_back(*entry);
    }
    environment.push_back(variable + '=' + value);
    return environment;
}

} // namespace

TEST(KwibbelServerProcessTest, ServerEndsWithACrashedTestAndLeavesItsErrorOutput)
{
    // The server, orphaned, comes to this program, which can then tell how it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // KwibbelStarter: a test program that starts a server and crashes when its input ends.
    Pipe input, output, errors;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.reading(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.writing(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.writing(), STDERR_FILENO);
    // Its temporary folder, which it cannot remove when it crashes, lies in this test's.
    std::vector<std::string> environment = environmentWith(
        "TMPDIR", TestEnvironment::makeFolder(QStringLiteral("starter")).toStdString());
    std::vector<char *> environmentPointers;
    for (std::string &entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    std::string program = KWIBBEL_STARTER_PROGRAM;
    char *arguments[] = {program.data(), nullptr};
    pid_t starterPid = 0;
    const int spawned = ::posix_spawn(&starterPid, program.c_str(), &actions, nullptr, arguments,
                                      environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << program;
    Child starter(starterPid);
    input.closeReading();
    output.closeWriting();
    errors.closeWriting();

    const auto deadline = Clock::now() + kPatience;
    const std::string line = readLine(output.reading(), deadline);
    const pid_t serverPid = std::atoi(line.c_str());
    std::string errorText;
    if (serverPid <= 0) {
        readsToEnd(errors.reading(), deadline, errorText);
        FAIL() << "the starter said \"" << line << "\" and wrote: " << errorText;
    }
    Child server(serverPid);
    EXPECT_FALSE(holdsPipe(serverPid, errors.reading()));

    input.closeWriting();
    const auto starterEnd = starter.waitForEnd(deadline);
    ASSERT_TRUE(starterEnd.has_value());
    EXPECT_TRUE(WIFSIGNALED(*starterEnd) && WTERMSIG(*starterEnd) == SIGKILL) << *starterEnd;

    const auto serverEnd = server.waitForEnd(deadline);
    ASSERT_TRUE(serverEnd.has_value()) << "the server outlived the test that started it";
    EXPECT_TRUE(WIFSIGNALED(*serverEnd) && WTERMSIG(*serverEnd) == SIGKILL) << *serverEnd;
    EXPECT_TRUE(readsToEnd(errors.reading(), deadline, errorText)) << errorText;
}

TEST(KwibbelServerProcessTest, FailedStartEndsWithWhatTheServerWrote)
{
    KwibbelServerProcess server;
    EXPECT_THAT([&] { server.start({"--no-such-option"}); },
                testing::ThrowsMessage<std::runtime_error>(HasSubstr("usage: kwibbel-server")));
}
