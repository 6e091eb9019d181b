/*
 * Draws waveform pictures on one worker thread fed from a queue, while a second thread answers
 * callers whose waiting time runs out. Recordings enter the queue through add() at the back or
 * picture() at the front; run() pops them and make() decodes, saves and then calls the waiters.
 * One mutex guards the queue, the sets of ids and the waiters, and make() gives it up while it
 * decodes. Callbacks run with the mutex unlocked, so they may call back into the maker.
 */
#include "WaveformMaker.h"

#include "KwibbelStore.h"
#include "Waveform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

// How much of an audio file to decode: what its recording says it lasts and a little more,
// and never more than the file could hold at MP3's lowest bit rate (8 kbit/s).
double decodedSeconds(int audio, std::uint32_t seconds)
{
    struct stat status = {};
    // 8 kbit/s is 1000 bytes a second: a file of 3,000,000 bytes gives at most 3010 seconds, and
    // one that says it lasts 60 is then decoded for 70. A stated length of 0 leaves the file's
    // size as the only bound.
    const double most = ::fstat(audio, &status) == 0 ? double(status.st_size) / 1000.0 + 10 : 10;
    return seconds > 0 ? std::min(double(seconds) + 10, most) : most;
}

} // namespace

// The threads start in the initialiser list and use the other members at once, so mThread and
// mTimer must stay the last members declared.
WaveformMaker::WaveformMaker(KwibbelStore &store, std::string program,
                             WaveformProcess::Limits limits)
    : mStore(store), mProgram(std::move(program)), mLimits(limits),
      mThread([this](std::stop_token stop) { run(stop); }),
      mTimer([this](std::stop_token stop) { expire(stop); })
{
}

WaveformMaker::~WaveformMaker()
{
    mThread.request_stop();
    mTimer.request_stop();
    // Ends the decode under way: draw() then sees its pipe close and returns nothing, and make()
    // can finish.
    WaveformProcess::kill(mDecoder);
    mThread.join();
    mTimer.join();
    for (auto &done : takeWaiters(-1))
        done();
}

void WaveformMaker::add(std::int64_t recordingId, std::uint32_t seconds)
{
    {
        std::lock_guard lock(mMutex);
        mQueue.emplace_back(recordingId, seconds);
    }
    mChanged.notify_all();
}

WaveformMaker::Picture WaveformMaker::picture(std::int64_t recordingId, std::uint32_t seconds)
{
    std::unique_lock lock(mMutex);
    // Asked before the store: while make() runs, a picture already kept may still be removed again
    // because its recording has gone.
    if (mMaking.contains(recordingId))
        return Picture::Coming;
    if (mStore.hasWaveform(recordingId))
        return Picture::Ready;
    if (mFailed.contains(recordingId))
        return Picture::None;
    // Asked for: ahead of those that nobody waits for.
    std::erase_if(mQueue, [&](const auto &entry) { return entry.first == recordingId; });
    // Erased above first, so it stands in the queue once: 5, 7, 9 becomes 9, 5, 7 when 9 is asked
    // for.
    mQueue.emplace_front(recordingId, seconds);
    lock.unlock();
    mChanged.notify_all();
    return Picture::Coming;
}

void WaveformMaker::whenDone(std::int64_t recordingId, std::function<void()> done,
                             std::chrono::milliseconds most)
{
    {
        std::lock_guard lock(mMutex);
        // Looked up and registered under one lock. make() erases the id under the same lock before
        // it takes the waiters, so a waiter added here cannot miss that call.
        if (mMaking.contains(recordingId) || queued(recordingId)) {
            mWaiters.push_back({recordingId, Clock::now() + most, std::move(done)});
            mWaiterAdded = true;
            mWaitersChanged.notify_all();
            return;
        }
    }
    // Neither queued nor being made, so there is nothing to wait for: done runs at once, on the
    // caller's own thread.
    done();
}

// The caller holds mMutex.
bool WaveformMaker::queued(std::int64_t recordingId) const
{
    return std::any_of(mQueue.begin(), mQueue.end(),
                       [&](const auto &entry) { return entry.first == recordingId; });
}

// Locks mMutex itself, so callers must not hold it. A waiter leaves the list as its callback is
// handed out, so the two threads cannot both call it.
std::vector<std::function<void()>> WaveformMaker::takeWaiters(std::int64_t recordingId)
{
    std::lock_guard lock(mMutex);
    const auto now = Clock::now();
    std::vector<std::function<void()>> due;
    std::erase_if(mWaiters, [&](Waiter &waiter) {
        if (recordingId >= 0 ? waiter.recordingId != recordingId : waiter.deadline > now)
            return false;
        due.push_back(std::move(waiter.done));
        return true;
    });
    return due;
}

void WaveformMaker::run(std::stop_token stop)
{
    std::unique_lock lock(mMutex);
    while (mChanged.wait(lock, stop, [this] { return !mQueue.empty(); })) {
        // The lock is held from here until make() has put the id into mMaking, so no other thread
        // sees a recording that is in neither place.
        const auto [recordingId, seconds] = mQueue.front();
        mQueue.pop_front();
        if (!mMaking.contains(recordingId) && !mFailed.contains(recordingId) &&
            !mStore.hasWaveform(recordingId))
            make(lock, recordingId, seconds);
    }
}

void WaveformMaker::expire(std::stop_token stop)
{
    std::unique_lock lock(mMutex);
    while (!stop.stop_requested()) {
        // Sleeps until the earliest deadline, a second at most: with waiters due in 300 and 800 ms
        // it wakes after 300.
        auto next = Clock::now() + std::chrono::seconds(1);
        for (const Waiter &waiter : mWaiters)
            next = std::min(next, waiter.deadline);
        // A new waiter may be due before the time chosen above. The flag ends the wait so that the
        // time is worked out again; a notification alone would not, as the predicate would still
        // be false.
        mWaitersChanged.wait_until(lock, stop, next, [this] { return mWaiterAdded; });
        mWaiterAdded = false;
        lock.unlock();
        for (auto &done : takeWaiters(-1))
            done();
        lock.lock();
    }
}

// Enters and returns with the lock held, as the wait in run() needs.
void WaveformMaker::make(std::unique_lock<std::mutex> &lock, std::int64_t recordingId,
                         std::uint32_t seconds)
{
    mMaking.insert(recordingId);
    lock.unlock();
    const UniqueFd audio = mStore.openAudio(recordingId);
    std::optional<Waveform> waveform;
    if (audio) {
        const double decoded = decodedSeconds(audio.get(), seconds);
        waveform = mProgram.empty()
                       ? Waveform::ofAudioFile(audio.get(), decoded)
                       : WaveformProcess::draw(mProgram, audio.get(), decoded, mLimits, mDecoder);
    }
    bool made = false;
    try {
        // The picture appears whole or not at all.
        if (waveform) {
            DataFolder::NewFile picture(mStore.incomingFolder());
            made = waveform->savePng(picture.descriptor()) && picture.close() &&
                   mStore.keepWaveform(recordingId, picture);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kwibbel-server: %s\n", e.what());
    }
    // Removed meanwhile: its picture goes too.
    if (made && !mStore.openAudio(recordingId))
        mStore.removeWaveform(recordingId);
    if (!made)
        std::fprintf(stderr, "kwibbel-server: no waveform for recording %lld\n",
                     static_cast<long long>(recordingId));
    lock.lock();
    // Leaving mMaking and entering mFailed happen under one lock, or picture() could find the
    // failed recording in neither and queue it again.
    mMaking.erase(recordingId);
    if (!mStore.hasWaveform(recordingId))
        mFailed.insert(recordingId);
    // The outcome is settled before the waiters are called, so a callback that asks picture() gets
    // the final answer.
    lock.unlock();
    for (auto &done : takeWaiters(recordingId))
        done();
    lock.lock();
}
