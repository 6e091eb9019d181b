#pragma once

#include "LoginFailures.h"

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
// The failures are counted where the store keeps them, so that servers that share a database
// count them together; their times are the wall clock's for the same reason. Checks still
// running count as failures to come, so that logins sent all at once get no more checks than
// logins sent one after another; the same name and password sent twice count once.
class LoginThrottle
{
public:
    using Duration = std::chrono::milliseconds;

    struct Settings
    {
        // Wrong logins after which an address is refused for the lockout.
        int failures = 10;
        // The wait after the first failures that are let pass; it doubles with each failure.
        Duration delay{1000};
        Duration lockout{15 * 60 * 1000};
    };

    LoginThrottle(const Settings &settings, LoginFailures &failures)
        : mSettings(settings), mFailures(failures)
    {
    }

    // Before a password is checked: how long the name from the address, or the address, still
    // has to wait, or nothing when the check may go ahead; it is then in progress until
    // ended(). credentials: the name and password (CredentialCache::keyOf()).
    std::optional<Duration> begin(const std::string &name, const std::string &address,
                                  const std::string &credentials);
    // After the check: only a finished check that failed counts, and its wait counts from now.
    // checked false: no answer was found (the server was too busy), nothing counts.
    void ended(const std::string &name, const std::string &address, const std::string &credentials,
               bool succeeded, bool checked = true);
    // Forgets the failures whose waits are over.
    void forgetOld();

    const Settings &settings() const { return mSettings; }

private:
    Duration waitAfter(int failures) const;
    Duration waitLeft(const LoginFailures::Record &record, std::int64_t now) const;

    // Checks of other credentials in progress for the key, and the wait they foretell.
    Duration pendingWait(const std::string &key, const std::string &credentials,
                         const LoginFailures::Record &record) const;

    const Settings mSettings;
    LoginFailures &mFailures;
    std::mutex mMutex;
    // For an address and for a name from an address: the credentials being checked, with how
    // many requests wait for each.
    std::map<std::string, std::map<std::string, int>> mInProgress;
};
