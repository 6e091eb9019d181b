/*
 * Runs the decoding of a recording in a child process and brings the bars back as text. draw() is
 * the server's side: it starts the program with the audio as standard input, reads a pipe until it
 * closes, then reaps the child. drawCommand() is the child's side and sets its own limits before
 * it decodes. The atomic process id lets another thread end the child through kill() while draw()
 * blocks.
 */
#include "WaveformProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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
    // O_CLOEXEC keeps both ends out of other programs started meanwhile; the child gets the write
    // end as its standard output, a duplicate without that flag.
    int output[2];
    if (audio < 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    // posix_spawn starts the child without copying the server's address space (which fork()
    // would, with every thread of the server held meanwhile); the child sets its own limits
    // before it reads a byte.
    char seconds[32];
    // Rounded up to whole seconds, so 0.3 is passed as 1 and not as 0, which drawCommand()
    // refuses. The cap also turns infinity into a number that fits the buffer.
    std::snprintf(seconds, sizeof seconds, "%.0f", std::ceil(std::min(maxSeconds, 1e9)));
    std::string cpu = std::to_string(limits.cpu.count());
    std::string memory = std::to_string(limits.memoryBytes);
    char name[] = "kwibbel-server";
    char command[] = "draw-waveform";
    char *const argv[] = {name, command, seconds, cpu.data(), memory.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_adddup2(&files, audio, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&files, 3);
    ::posix_spawnattr_init(&attributes);
    // The server's threads block its stop signals; the child may be ended by any.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    // posix_spawn returns the error number itself and 0 for success.
    const int failed = ::posix_spawn(&child, program.c_str(), &files, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&attributes);
    ::close(output[1]);
    if (failed != 0) {
        ::close(output[0]);
        return std::nullopt;
    }
    running = child;
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Returns 0 once no write end is open: the server's own was closed above, and the child's goes
    // when it exits or is killed.
    while ((got = ::read(output[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        // 90 bars of nine characters, such as "0.512000" and a newline, make 810 bytes; output
        // past 64 KiB is no waveform and is not collected further.
        if (got < 0 || text.size() > 64 * 1024)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(output[0]);
    int status = 0;
    // Tried again after a signal, as a child that is not waited for stays behind as a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    running = 0;
    // An undecodable file is an ordinary exit with 1 and passes without a message here; only an
    // end by signal is reported.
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
    // Read once, so the id checked is the id killed. 0 must not get through: kill(0, ...) signals
    // the caller's whole process group, the server with it.
    if (const pid_t child = running; child > 0)
        ::kill(child, SIGKILL);
}

// Returns 0 with the waveform written, 1 when the audio does not decode or the output fails, and 2
// for arguments or limits it cannot use.
int WaveformProcess::drawCommand(const std::vector<std::string> &arguments)
{
    if (arguments.size() != 3)
        return 2;
    char *end = nullptr;
    const double seconds = std::strtod(arguments[0].c_str(), &end);
    // Written as !(seconds > 0) so that NaN is refused too.
    if (end == arguments[0].c_str() || *end != '\0' || !(seconds > 0))
        return 2;
    // Text that is no number becomes 0 and is refused below. With 30, the soft limit sends SIGXCPU
    // after 30 seconds of CPU time and the hard one SIGKILL after 31.
    const auto cpu = rlim_t(std::strtoull(arguments[1].c_str(), nullptr, 10));
    const auto memory = rlim_t(std::strtoull(arguments[2].c_str(), nullptr, 10));
    // Before the first byte of audio is read: the kernel ends this process past them.
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlimit memoryLimit{memory, memory};
    // SIGXCPU dumps core by default; a limit of 0 keeps a stopped decoder from leaving a file
    // behind.
    const rlimit noCore{0, 0};
    if (cpu == 0 || memory == 0 || ::setrlimit(RLIMIT_CPU, &cpuLimit) != 0 ||
        ::setrlimit(RLIMIT_AS, &memoryLimit) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        return 2;
    const auto waveform = Waveform::ofAudioFile(STDIN_FILENO, seconds);
    if (!waveform)
        return 1;
    // So short a text may only reach stdio's buffer in fwrite, so a closed or broken pipe shows in
    // fflush: both results count.
    const std::string text = waveform->text();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
