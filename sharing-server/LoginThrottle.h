#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Slows down the guessing of passwords. After a few wrong logins for one account name from one
// address, or from one address for any names, each further try from there must wait longer than
// the one before, and after many that address is refused for a while. An address that has not
// failed is never held up: guesses from elsewhere cannot lock an owner out of the account.
// Unknown names are counted like known ones, so that the answers do not tell which exist.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    struct Settings
    {
        // Wrong logins after which an address is refused for the lockout.
        int failures = 10;
        // The wait after the first failures that are let pass; it doubles with each failure.
        std::chrono::milliseconds delay{1000};
        std::chrono::milliseconds lockout{15 * 60 * 1000};
    };

    explicit LoginThrottle(const Settings &settings) : mSettings(settings) {}

    // Before a password is checked: how long the name from the address, or the address, still
    // has to wait, or nothing when the check may go ahead.
    std::optional<Clock::duration> begin(const std::string &name, const std::string &address);
    // After the check: only a finished check that failed counts, and its wait counts from now.
    void ended(const std::string &name, const std::string &address, bool succeeded);
    // Forgets the failures whose waits are over.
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
    Records mPairs; // by address and name
    Records mAddresses;
};
