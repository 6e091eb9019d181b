#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

class KwibbelStore;

// Makes the waveform pictures of recordings on a thread of its own, so that an upload is
// answered without waiting for its audio to be decoded. A page that needs a picture not made
// yet has it made at once, or waits while another thread makes it.
class WaveformMaker
{
public:
    explicit WaveformMaker(KwibbelStore &store);
    ~WaveformMaker();

    // Makes the picture of a new recording soon.
    void add(std::int64_t recordingId);
    // True when the recording's picture is there, made now if it was not; false when its audio
    // cannot be decoded.
    bool ready(std::int64_t recordingId);

private:
    void run(std::stop_token stop);
    // Makes the picture with mMutex unlocked; the id is in mMaking meanwhile.
    void make(std::unique_lock<std::mutex> &lock, std::int64_t recordingId);

    KwibbelStore &mStore;
    std::mutex mMutex;
    std::condition_variable_any mChanged;
    std::deque<std::int64_t> mQueue;
    std::set<std::int64_t> mMaking;
    // Recordings whose audio did not decode, not tried again while the server runs.
    std::set<std::int64_t> mFailed;
    std::jthread mThread;
};
