#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Slows down the guessing of passwords. After a few wrong logins for one account name, or from
// one address, each further try must wait longer than the one before, and after many the name
// or address is refused for a while. Unknown names are counted like known ones, so that the
// answers do not tell which exist.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    struct Settings
    {
        // Wrong logins after which a name or address is refused for the lockout.
        int failures = 10;
        // The wait after the first failures that are let pass; it doubles with each failure.
        std::chrono::milliseconds delay{1000};
        std::chrono::milliseconds lockout{15 * 60 * 1000};
    };

    explicit LoginThrottle(const Settings &settings) : mSettings(settings) {}

    // Before a password is checked: how long the name or the address still has to wait, or
    // nothing when the check may go ahead. A check that goes ahead counts as a failure until
    // it has ended, so that tries sent at once cannot all pass.
    std::optional<Clock::duration> begin(const std::string &name, const std::string &address);
    // After the check: the wait after a failure counts from now.
    void ended(const std::string &name, const std::string &address, bool succeeded);
    // Forgets the names and addresses whose waits are over.
    void forgetOld();

    const Settings &settings() const { return mSettings; }

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point last;
    };
    using Records = std::map<std::string, Record>;

    Clock::duration waitAfter(int failures) const;
    Clock::duration waitLeft(const Records &records, const std::string &key,
                             Clock::time_point now) const;

    const Settings mSettings;
    std::mutex mMutex;
    Records mNames;
    Records mAddresses;
};
