#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Limits how often one address may ask for recordings that do not exist. A recording's code is
// random; guessing one must take longer than anyone would wait.
class MissLimit
{
public:
    using Clock = std::chrono::steady_clock;

    // Misses an address may have in a minute, counted from its first.
    explicit MissLimit(int perMinute) : mPerMinute(perMinute) {}

    // How long the address must still wait before it may look a recording up, or nothing.
    std::optional<Clock::duration> wait(const std::string &address);
    void missed(const std::string &address);
    // Forgets the addresses whose minute is over.
    void forgetOld();

private:
    struct Window
    {
        Clock::time_point start;
        int misses = 0;
    };

    const int mPerMinute;
    std::mutex mMutex;
    std::map<std::string, Window> mWindows;
};
