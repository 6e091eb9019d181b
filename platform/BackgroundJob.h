#pragma once

#include "WorkCancel.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>

// One piece of the program's background work (a login, the update file, the work behind the
// wait panel): it runs on Qt's thread pool with WorkCancel in force, and its result comes back
// on the thread that started it, through the event loop. Dropping the job cancels the work and
// forgets its result without waiting: the work must use only what it owns or shares.
class BackgroundJob
{
public:
    template <typename Result>
    static std::unique_ptr<BackgroundJob> start(std::function<Result()> work,
                                                std::function<void(Result)> done)
    {
        std::unique_ptr<BackgroundJob> job(new BackgroundJob);
        auto *watcher = new QFutureWatcher<Result>;
        job->mWatcher.reset(watcher);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, done = std::move(done)] {
                             const Delivering delivering(watcher);
                             done(watcher->result());
                         });
        watcher->setFuture(
            QtConcurrent::run(&pool(), [cancel = job->mCancel, work = std::move(work)] {
                const WorkCancel::Scope scope(*cancel);
                return work();
            }));
        return job;
    }

    ~BackgroundJob() { cancel(); }

    // The threads of the background work: more than the cores, as the work mostly waits for the
    // network, so that a stalled transfer never holds up the next job. The program's end waits
    // for them.
    static QThreadPool &pool();
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    // Asks the work to end (WorkCancel::requested() turns true in it); its result still comes.
    void cancel() { mCancel->store(true); }
    bool isFinished() const { return mWatcher->isFinished(); }
    // Waits until the work has ended, its result not yet delivered (the caller's event loop
    // delivers it).
    void waitForFinished() { mWatcher->waitForFinished(); }

private:
    BackgroundJob() = default;

    // A job may be dropped while its watcher delivers the result: that watcher goes later.
    struct WatcherDeleter
    {
        void operator()(QFutureWatcherBase *watcher) const;
    };
    // Marks the watcher whose result is being delivered (on the starting thread).
    class Delivering
    {
    public:
        explicit Delivering(QFutureWatcherBase *watcher);
        ~Delivering();
        Delivering(const Delivering &) = delete;
        Delivering &operator=(const Delivering &) = delete;

    private:
        QFutureWatcherBase *mOuter;
    };

    std::shared_ptr<std::atomic<bool>> mCancel = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QFutureWatcherBase, WatcherDeleter> mWatcher;
};
