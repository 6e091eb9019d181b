#include "LoginThrottle.h"

#include "UtcTime.h"

#include <algorithm>

namespace {

// Wrong logins that cost no wait: a mistyped password or two.
constexpr int kFreeFailures = 3;

// One account tried from one address; no address holds a line break.
std::string pairKey(const std::string &name, const std::string &address)
{
    return address + '\n' + name;
}

} // namespace

std::optional<LoginThrottle::Duration> LoginThrottle::begin(const std::string &name,
                                                            const std::string &address,
                                                            const std::string &credentials)
{
    const std::int64_t now = UtcTime::now();
    const std::string pair = pairKey(name, address);
    const LoginFailures::Records records = mFailures.find(pair, address);
    std::lock_guard lock(mMutex);
    const Duration wait = std::max({waitLeft(records.pair, now), waitLeft(records.address, now),
                                    pendingWait(pair, credentials, records.pair),
                                    pendingWait(address, credentials, records.address)});
    if (wait > Duration::zero())
        return wait;
    ++mInProgress[pair][credentials];
    ++mInProgress[address][credentials];
    return std::nullopt;
}

LoginThrottle::Duration LoginThrottle::pendingWait(const std::string &key,
                                                   const std::string &credentials,
                                                   const LoginFailures::Record &record) const
{
    const auto found = mInProgress.find(key);
    if (found == mInProgress.end())
        return Duration::zero();
    const int others = int(found->second.size()) - int(found->second.contains(credentials));
    // Each may fail; the wait after them counts from their answers, so it is at least this.
    return others > 0 ? waitAfter(record.failures + others) : Duration::zero();
}

void LoginThrottle::ended(const std::string &name, const std::string &address,
                          const std::string &credentials, bool succeeded, bool checked)
{
    {
        std::lock_guard lock(mMutex);
        for (const std::string &key : {pairKey(name, address), address}) {
            const auto found = mInProgress.find(key);
            if (found == mInProgress.end())
                continue;
            const auto count = found->second.find(credentials);
            if (count != found->second.end() && --count->second == 0)
                found->second.erase(count);
            if (found->second.empty())
                mInProgress.erase(found);
        }
    }
    if (!checked)
        return;
    // The address keeps its other failures: a login to one's own account must not clear the
    // guesses at others.
    if (succeeded)
        mFailures.succeeded(pairKey(name, address), address);
    else // the wait counts from the answer, not from the start of the check
        mFailures.failed(pairKey(name, address), address, UtcTime::now());
}

void LoginThrottle::forgetOld()
{
    // No wait is longer than the lockout.
    mFailures.forgetBefore(UtcTime::now() - mSettings.lockout.count());
}

LoginThrottle::Duration LoginThrottle::waitAfter(int failures) const
{
    if (failures >= mSettings.failures)
        return mSettings.lockout;
    if (failures < kFreeFailures)
        return Duration::zero();
    Duration wait = mSettings.delay;
    for (int i = kFreeFailures; i < failures && wait < mSettings.lockout; ++i)
        wait *= 2;
    return std::min(wait, mSettings.lockout);
}

LoginThrottle::Duration LoginThrottle::waitLeft(const LoginFailures::Record &record,
                                                std::int64_t now) const
{
    if (record.failures == 0)
        return Duration::zero();
    return Duration(record.last + waitAfter(record.failures).count() - now);
}
