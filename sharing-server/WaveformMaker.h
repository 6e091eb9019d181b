#pragma once

#include "WaveformProcess.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class KwibbelStore;

// Makes the waveform pictures of recordings on a thread of its own, one at a time, each
// decoded in a process of its own with limits (WaveformProcess), so that neither an upload nor
// a page ever waits for audio to be decoded: a page without its picture yet is shown without
// it, or waits for it a moment holding no thread (whenDone()).
class WaveformMaker
{
public:
    enum class Picture
    {
        Ready,
        Coming,
        None, // its audio does not decode
    };

    // program: the server's own, which decodes as "draw-waveform"; empty: decoded on the
    // maker's thread (a server inside a test).
    WaveformMaker(KwibbelStore &store, std::string program = {},
                  WaveformProcess::Limits limits = {});
    ~WaveformMaker();

    // Makes the picture of a new recording soon; seconds: how long the recording says it is,
    // beyond which its audio is not decoded.
    void add(std::int64_t recordingId, std::uint32_t seconds);
    // Where the recording's picture stands; one not made yet is made next.
    Picture picture(std::int64_t recordingId, std::uint32_t seconds);
    // Calls done once, on one of the maker's threads, when the picture is made or given up, or
    // after at most that long.
    void whenDone(std::int64_t recordingId, std::function<void()> done,
                  std::chrono::milliseconds most);

private:
    using Clock = std::chrono::steady_clock;
    struct Waiter
    {
        std::int64_t recordingId;
        Clock::time_point deadline;
        std::function<void()> done;
    };

    void run(std::stop_token stop);
    void expire(std::stop_token stop);
    // Makes the picture with mMutex unlocked; the id is in mMaking meanwhile.
    void make(std::unique_lock<std::mutex> &lock, std::int64_t recordingId, std::uint32_t seconds);
    bool queued(std::int64_t recordingId) const;
    // Takes the waiters of the recording, or those whose time is up (recordingId < 0).
    std::vector<std::function<void()>> takeWaiters(std::int64_t recordingId);

    KwibbelStore &mStore;
    const std::string mProgram;
    const WaveformProcess::Limits mLimits;
    std::mutex mMutex;
    std::condition_variable_any mChanged;
    std::condition_variable_any mWaitersChanged;
    // Recordings with the seconds they say they last.
    std::deque<std::pair<std::int64_t, std::uint32_t>> mQueue;
    std::set<std::int64_t> mMaking;
    // Recordings whose audio did not decode, not tried again while the server runs.
    std::set<std::int64_t> mFailed;
    std::vector<Waiter> mWaiters;
    bool mWaiterAdded = false;
    std::atomic<pid_t> mDecoder{0};
    std::jthread mThread;
    std::jthread mTimer;
};
