/*
 * Holds the counts in one map, where the keys of pairs and of plain addresses lie side by side,
 * and takes one mutex in each public method, so that the two keys of a login are read or changed
 * together.
 */
#include "LoginFailures.h"

#include <algorithm>

LoginFailures::Records MemoryLoginFailures::find(const std::string &pair,
                                                 const std::string &address)
{
    std::lock_guard lock(mMutex);
    return {recordOf(pair), recordOf(address)};
}

LoginFailures::Record MemoryLoginFailures::recordOf(const std::string &key) const
{
    const auto found = mRecords.find(key);
    return found == mRecords.end() ? Record{} : found->second;
}

void MemoryLoginFailures::failed(const std::string &pair, const std::string &address,
                                 std::int64_t now)
{
    std::lock_guard lock(mMutex);
    for (const std::string *key : {&pair, &address}) {
        Record &record = mRecords[*key];
        ++record.failures;
        record.last = now;
    }
}

void MemoryLoginFailures::succeeded(const std::string &pair, const std::string &address)
{
    std::lock_guard lock(mMutex);
    mRecords.erase(pair);
    // An address with 4 failures goes down to 3 and keeps the time of its last one; at 0 it stays,
    // its record left for forgetBefore().
    const auto found = mRecords.find(address);
    if (found != mRecords.end())
        found->second.failures = std::max(found->second.failures - 1, 0);
}

void MemoryLoginFailures::forgetBefore(std::int64_t time)
{
    std::lock_guard lock(mMutex);
    std::erase_if(mRecords, [time](const auto &entry) { return entry.second.last < time; });
}
