#include "StorageUse.h"

std::uint64_t StorageUse::of(std::int32_t userId)
{
    {
        std::lock_guard lock(mMutex);
        const auto found = mEntries.find(userId);
        if (found != mEntries.end() && Clock::now() - found->second.counted < mFresh)
            return found->second.bytes;
    }
    // Counted without the lock: the store's count may take a while.
    const auto counted = Clock::now();
    const std::uint64_t bytes = mCount(userId);
    std::lock_guard lock(mMutex);
    // Accounts counted once in a while are few; those not asked for long go.
    std::erase_if(mEntries,
                  [&](const auto &entry) { return counted - entry.second.counted > 10 * mFresh; });
    mEntries[userId] = Entry{bytes, counted};
    return bytes;
}

void StorageUse::added(std::int32_t userId, std::uint64_t bytes)
{
    std::lock_guard lock(mMutex);
    if (const auto found = mEntries.find(userId); found != mEntries.end())
        found->second.bytes += bytes;
}

void StorageUse::forget(std::int32_t userId)
{
    std::lock_guard lock(mMutex);
    mEntries.erase(userId);
}
