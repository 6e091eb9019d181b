#include "LoginThrottle.h"

#include <algorithm>

namespace {

// Wrong logins that cost no wait: a mistyped password or two.
constexpr int kFreeFailures = 3;

// One account tried from one address.
std::string pairKey(const std::string &name, const std::string &address)
{
    return address + '\n' + name;
}

} // namespace

std::optional<LoginThrottle::Clock::duration> LoginThrottle::begin(const std::string &name,
                                                                   const std::string &address)
{
    std::lock_guard lock(mMutex);
    const auto now = Clock::now();
    const auto wait =
        std::max(waitLeft(mPairs, pairKey(name, address), now), waitLeft(mAddresses, address, now));
    if (wait > Clock::duration::zero())
        return wait;
    return std::nullopt;
}

void LoginThrottle::ended(const std::string &name, const std::string &address, bool succeeded)
{
    std::lock_guard lock(mMutex);
    const std::string pair = pairKey(name, address);
    if (succeeded) {
        mPairs.erase(pair);
        // The address keeps its other failures: a login to one's own account must not clear
        // the guesses at others.
        const auto found = mAddresses.find(address);
        if (found != mAddresses.end())
            found->second.failures = std::max(found->second.failures - 1, 0);
        return;
    }
    // The wait counts from the answer, not from the start of the check.
    const auto now = Clock::now();
    for (Record *record : {&mPairs[pair], &mAddresses[address]}) {
        ++record->failures;
        record->last = now;
    }
}

void LoginThrottle::forgetOld()
{
    std::lock_guard lock(mMutex);
    const auto now = Clock::now();
    for (Records *records : {&mPairs, &mAddresses}) {
        // No wait is longer than the lockout.
        std::erase_if(*records, [&](const auto &entry) {
            return now - entry.second.last >= mSettings.lockout;
        });
    }
}

LoginThrottle::Clock::duration LoginThrottle::waitAfter(int failures) const
{
    if (failures >= mSettings.failures)
        return mSettings.lockout;
    if (failures < kFreeFailures)
        return Clock::duration::zero();
    Clock::duration wait = mSettings.delay;
    for (int i = kFreeFailures; i < failures && wait < mSettings.lockout; ++i)
        wait *= 2;
    return std::min<Clock::duration>(wait, mSettings.lockout);
}

LoginThrottle::Clock::duration
LoginThrottle::waitLeft(const Records &records, const std::string &key, Clock::time_point now) const
{
    const auto found = records.find(key);
    if (found == records.end())
        return Clock::duration::zero();
    return found->second.last + waitAfter(found->second.failures) - now;
}
