#include "WaveformMaker.h"

#include "KwibbelStore.h"
#include "Waveform.h"

#include <cstdio>

WaveformMaker::WaveformMaker(KwibbelStore &store)
    : mStore(store), mThread([this](std::stop_token stop) { run(stop); })
{
}

WaveformMaker::~WaveformMaker()
{
    mThread.request_stop();
    mThread.join();
}

void WaveformMaker::add(std::int64_t recordingId)
{
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(recordingId);
    }
    mChanged.notify_all();
}

bool WaveformMaker::ready(std::int64_t recordingId)
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] { return !mMaking.contains(recordingId); });
    if (mStore.hasWaveform(recordingId))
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
    while (mChanged.wait(lock, stop, [this] { return !mQueue.empty(); })) {
        const std::int64_t recordingId = mQueue.front();
        mQueue.pop_front();
        if (!mMaking.contains(recordingId) && !mFailed.contains(recordingId) &&
            !mStore.hasWaveform(recordingId))
            make(lock, recordingId);
    }
}

void WaveformMaker::make(std::unique_lock<std::mutex> &lock, std::int64_t recordingId)
{
    mMaking.insert(recordingId);
    lock.unlock();
    const auto waveform = Waveform::ofAudioFile(mStore.openAudio(recordingId).get());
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
    mMaking.erase(recordingId);
    if (!mStore.hasWaveform(recordingId))
        mFailed.insert(recordingId);
    mChanged.notify_all();
}
