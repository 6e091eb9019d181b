/*
 * Counts the failed lookups of each address in a window of one minute, all under one mutex.
 */
#include "MissLimit.h"

namespace {

constexpr auto kWindow = std::chrono::minutes(1);

} // namespace

std::optional<MissLimit::Clock::duration> MissLimit::wait(const std::string &address)
{
    std::lock_guard lock(mMutex);
    const auto found = mWindows.find(address);
    if (found == mWindows.end() || found->second.misses < mPerMinute)
        return std::nullopt;
    // With a limit of 10, a tenth miss 20 s into the window leaves 40 s to wait.
    const auto left = found->second.start + kWindow - Clock::now();
    if (left > Clock::duration::zero())
        return left;
    mWindows.erase(found);
    return std::nullopt;
}

void MissLimit::missed(const std::string &address)
{
    std::lock_guard lock(mMutex);
    const auto now = Clock::now();
    Window &window = mWindows[address];
    // A window that is over restarts at this miss, which the increment then counts as 1.
    if (now - window.start >= kWindow)
        window = Window{now, 0};
    ++window.misses;
}

void MissLimit::forgetOld()
{
    std::lock_guard lock(mMutex);
    std::erase_if(mWindows, [now = Clock::now()](const auto &entry) {
        return now - entry.second.start >= kWindow;
    });
}
