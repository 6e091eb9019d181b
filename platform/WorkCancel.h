#pragma once

#include <atomic>

// Lets a user's Cancel reach a blocking operation deep inside work that runs on a worker thread
// (a transfer polls it from its progress callback). The thread that runs the work opens a Scope
// with the flag that Cancel sets; code on that thread asks requested().
class WorkCancel
{
public:
    WorkCancel() = delete;

    class Scope
    {
    public:
        explicit Scope(const std::atomic<bool> &flag);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const std::atomic<bool> *mOuter;
    };

    // Whether the work that runs on this thread was cancelled; false outside any scope.
    static bool requested();
};
