/*
 * Makes pictures on a background thread fed by add(), or on the calling thread in ready(). Both go
 * through make(), which gives up mMutex while it decodes and draws. The ids in mMaking keep two
 * threads from working on the same picture meanwhile.
 */
#include "WaveformMaker.h"

#include "KwibbelStore.h"
#include "Waveform.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// mThread is declared last, so the mutex, queue and sets exist before run() uses them.
WaveformMaker::WaveformMaker(KwibbelStore &store)
    : mStore(store), mThread([this](std::stop_token stop) { run(stop); })
{
}

WaveformMaker::~WaveformMaker()
{
    // The stop request wakes run() from its wait; join() then lasts until the queue has been
    // worked off.
    mThread.request_stop();
    mThread.join();
}

void WaveformMaker::add(std::int64_t recordingId)
{
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(recordingId);
    }
    // Wakes all waiters, as callers of ready() wait on the same condition and a single wake-up
    // could go to one of them.
    mChanged.notify_all();
}

bool WaveformMaker::ready(std::int64_t recordingId)
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] { return !mMaking.contains(recordingId); });
    if (fs::exists(mStore.waveformPath(recordingId)))
        return true;
    if (mFailed.contains(recordingId))
        return false;
    // Not made yet: taken from the queue if it waits there, and made on this thread.
    std::erase(mQueue, recordingId);
    make(lock, recordingId);
    return !mFailed.contains(recordingId);
}

void WaveformMaker::run(std::stop_token stop)
{
    std::unique_lock lock(mMutex);
    // After a stop request the wait still returns true while ids are queued, so the loop ends on
    // an empty queue.
    while (mChanged.wait(lock, stop, [this] { return !mQueue.empty(); })) {
        const std::int64_t recordingId = mQueue.front();
        mQueue.pop_front();
        // Checked again because ready() may have made the picture, or an id may have been queued
        // twice.
        if (!mMaking.contains(recordingId) && !mFailed.contains(recordingId) &&
            !fs::exists(mStore.waveformPath(recordingId)))
            make(lock, recordingId);
    }
}

// Expects the lock held and returns with it held.
void WaveformMaker::make(std::unique_lock<std::mutex> &lock, std::int64_t recordingId)
{
    mMaking.insert(recordingId);
    lock.unlock();
    const fs::path picture = mStore.waveformPath(recordingId);
    const fs::path unfinished = picture.string() + ".new";
    const auto waveform = Waveform::ofAudioFile(mStore.audioPath(recordingId));
    std::error_code error;
    const bool made = waveform && waveform->savePng(unfinished);
    // The picture appears whole or not at all.
    if (made)
        fs::rename(unfinished, picture, error);
    // Removed meanwhile: its picture goes too.
    if (made && !error && !fs::exists(mStore.audioPath(recordingId)))
        fs::remove(picture, error);
    if (!made || error) {
        fs::remove(unfinished, error);
        std::fprintf(stderr, "kwibbel-server: no waveform for recording %lld\n",
                     static_cast<long long>(recordingId));
    }
    lock.lock();
    mMaking.erase(recordingId);
    // Judged by the file itself, so a recording removed meanwhile is also marked and not tried
    // again.
    if (!fs::exists(picture))
        mFailed.insert(recordingId);
    mChanged.notify_all();
}
