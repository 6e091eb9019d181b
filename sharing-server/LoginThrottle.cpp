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
                                                            const std::string &address)
{
    const std::int64_t now = UtcTime::now();
    const LoginFailures::Records records = mFailures.find(pairKey(name, address), address);
    const Duration wait = std::max(waitLeft(records.pair, now), waitLeft(records.address, now));
    if (wait > Duration::zero())
        return wait;
    return std::nullopt;
}

void LoginThrottle::ended(const std::string &name, const std::string &address, bool succeeded)
{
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
