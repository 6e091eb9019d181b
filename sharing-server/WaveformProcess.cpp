#include "WaveformProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::optional<Waveform> WaveformProcess::draw(const std::string &program, int audio,
                                              double maxSeconds, const Limits &limits,
                                              std::atomic<pid_t> &running)
{
    int output[2];
    if (audio < 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    // Everything the child needs is made before it exists: after fork() it may only call what
    // is safe in a copy of a process with threads.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", std::ceil(std::min(maxSeconds, 1e9)));
    char name[] = "kwibbel-server";
    char command[] = "draw-waveform";
    char *const argv[] = {name, command, seconds, nullptr};
    const rlimit cpu{rlim_t(limits.cpu.count()), rlim_t(limits.cpu.count() + 1)};
    const rlimit memory{limits.memoryBytes, limits.memoryBytes};
    const rlimit noCore{0, 0};
    sigset_t none;
    sigemptyset(&none);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(audio, STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0)
            ::_exit(126);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The server's threads block its stop signals; the child may be ended by any.
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    ::close(output[1]);
    if (child < 0) {
        ::close(output[0]);
        return std::nullopt;
    }
    running = child;
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(output[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text.size() > 64 * 1024)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(output[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    running = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFSIGNALED(status))
            std::fprintf(stderr, "kwibbel-server: the waveform's decoder ended by signal %d\n",
                         WTERMSIG(status));
        return std::nullopt;
    }
    return Waveform::ofText(text);
}

void WaveformProcess::kill(const std::atomic<pid_t> &running)
{
    if (const pid_t child = running; child > 0)
        ::kill(child, SIGKILL);
}

int WaveformProcess::drawCommand(const std::string &maxSeconds)
{
    char *end = nullptr;
    const double seconds = std::strtod(maxSeconds.c_str(), &end);
    if (end == maxSeconds.c_str() || *end != '\0' || !(seconds > 0))
        return 2;
    const auto waveform = Waveform::ofAudioFile(STDIN_FILENO, seconds);
    if (!waveform)
        return 1;
    const std::string text = waveform->text();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
