#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// How many bytes of audio each account keeps, for its quota: as the store counts them (which
// reads every one of its recordings), counted again when older than a while, with what this
// server stored since added. Another server's uploads of the last moments may be missing, so
// that an account may pass its quota by that much.
class StorageUse
{
public:
    using Clock = std::chrono::steady_clock;
    using Count = std::function<std::uint64_t(std::int32_t userId)>;

    explicit StorageUse(Count count, Clock::duration fresh = std::chrono::seconds(10))
        : mCount(std::move(count)), mFresh(fresh)
    {
    }

    std::uint64_t of(std::int32_t userId);
    void added(std::int32_t userId, std::uint64_t bytes);
    // After a removal: counted again when next asked.
    void forget(std::int32_t userId);

private:
    struct Entry
    {
        std::uint64_t bytes = 0;
        Clock::time_point counted;
    };

    const Count mCount;
    const Clock::duration mFresh;
    std::mutex mMutex;
    std::map<std::int32_t, Entry> mEntries;
};
