#pragma once

#include "Waveform.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Decodes a recording's audio for its waveform in a process of its own, the server's program
// run as "draw-waveform", with limits on its CPU time and memory (setrlimit): audio made to take
// hours or gigabytes to decode then costs that process, which the kernel ends, and never the
// server.
class WaveformProcess
{
public:
    struct Limits
    {
        std::chrono::seconds cpu{30};
        std::size_t memoryBytes = 512 * 1024 * 1024;
    };

    // The waveform of the open audio file, of at most maxSeconds of it; nothing when it does
    // not decode within the limits. running holds the process's id meanwhile, for kill().
    static std::optional<Waveform> draw(const std::string &program, int audio, double maxSeconds,
                                        const Limits &limits, std::atomic<pid_t> &running);
    // Ends the process that running names, if any.
    static void kill(const std::atomic<pid_t> &running);

    // The part of "draw-waveform SECONDS CPU_SECONDS MEMORY_BYTES" in the server's program:
    // within those limits, the waveform of the audio on standard input as text on standard
    // output; its exit code.
    static int drawCommand(const std::vector<std::string> &arguments);
};
