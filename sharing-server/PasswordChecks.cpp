#include "PasswordChecks.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>

PasswordChecks::PasswordChecks(Check check, unsigned checkers, std::size_t maxWaiting)
    : mCheck(std::move(check))
{
    // Each check holds 64 MiB while it runs; more at once than a few only fight over memory
    // (and the process's address space, which every thread's page faults need).
    if (checkers == 0)
        checkers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // A few checks' time of waiting (a check takes about 50 ms of a core).
    mMaxWaiting = maxWaiting > 0 ? maxWaiting : 8 * std::size_t(checkers);
    for (unsigned i = 0; i < checkers; ++i)
        mThreads.emplace_back([this](std::stop_token stop) { work(stop); });
}

PasswordChecks::~PasswordChecks()
{
    for (auto &thread : mThreads)
        thread.request_stop();
    mQueued.notify_all();
}

bool PasswordChecks::check(const std::string &key, const std::string &name,
                           const std::string &password, Done done)
{
    {
        std::lock_guard lock(mMutex);
        if (const auto found = mJobs.find(key); found != mJobs.end()) {
            found->second->waiting.push_back(std::move(done));
            return true;
        }
        if (mQueue.size() >= mMaxWaiting)
            return false;
        auto job = std::make_shared<Job>();
        job->name = name;
        job->password = password;
        job->waiting.push_back(std::move(done));
        mJobs.emplace(key, std::move(job));
        mQueue.push_back(key);
    }
    mQueued.notify_one();
    return true;
}

void PasswordChecks::work(std::stop_token stop)
{
    // Below the connection threads: a page is answered before the next hash is computed. Only
    // this thread is lowered (a Linux thread has a niceness of its own).
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
    std::unique_lock lock(mMutex);
    while (mQueued.wait(lock, stop, [this] { return !mQueue.empty(); })) {
        const std::string key = std::move(mQueue.front());
        mQueue.pop_front();
        const std::shared_ptr<Job> job = mJobs.at(key);
        lock.unlock();
        std::optional<std::int32_t> userId;
        try {
            userId = mCheck(job->name, job->password);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kwibbel-server: cannot check a password: %s\n", e.what());
        }
        lock.lock();
        // Those who joined meanwhile are answered too; who comes after this starts afresh.
        mJobs.erase(key);
        std::vector<Done> waiting = std::move(job->waiting);
        lock.unlock();
        for (Done &done : waiting)
            done(userId);
        lock.lock();
    }
}
