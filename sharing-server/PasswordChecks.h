#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Checks passwords on threads of its own, about one per core (at most four), so that however many
// logins come at once the connection threads never compute a password hash, and the hashes' memory
// stays bounded. Requests for the same user name and password share one check. Checks that wait for
// a thread are bounded too: past the limit a login is refused at once rather than queued for
// longer than its client waits. The threads run at a lower priority than the connection threads,
// so that pages go ahead of password hashes.
class PasswordChecks
{
public:
    // The account whose name and password they are, or nothing.
    using Check = std::function<std::optional<std::int32_t>(const std::string &name,
                                                            const std::string &password)>;
    using Done = std::function<void(std::optional<std::int32_t> userId)>;

    // checkers 0: one per core, four at most.
    PasswordChecks(Check check, unsigned checkers = 0, std::size_t maxWaiting = 0);
    ~PasswordChecks();
    PasswordChecks(const PasswordChecks &) = delete;
    PasswordChecks &operator=(const PasswordChecks &) = delete;

    // Queues a check of the name and password, known by key (CredentialCache::keyOf()), or joins
    // the one of the same key that is queued or running; done is called once on a checker's
    // thread. False, without calling done, when too many checks wait already.
    bool check(const std::string &key, const std::string &name, const std::string &password,
               Done done);
    unsigned checkers() const { return unsigned(mThreads.size()); }
    std::size_t maxWaiting() const { return mMaxWaiting; }

private:
    struct Job
    {
        std::string name;
        std::string password;
        std::vector<Done> waiting;
    };

    void work(std::stop_token stop);

    const Check mCheck;
    std::size_t mMaxWaiting = 0;
    std::mutex mMutex;
    std::condition_variable_any mQueued;
    // Queued and running checks by key; the keys in the order they came.
    std::map<std::string, std::shared_ptr<Job>> mJobs;
    std::deque<std::string> mQueue;
    std::vector<std::jthread> mThreads;
};
