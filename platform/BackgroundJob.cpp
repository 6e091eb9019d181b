#include "BackgroundJob.h"

#include <QCoreApplication>

namespace {

constexpr int kJobThreads = 16;
thread_local QFutureWatcherBase *delivering = nullptr;

} // namespace

QThreadPool &BackgroundJob::pool()
{
    static QThreadPool threads;
    static const bool ready = [] {
        threads.setMaxThreadCount(kJobThreads);
        // The threads end with the application object, not among the exit handlers: libcrypto's
        // handler, set up by the first transfer on one of them, comes later and so would run
        // first, while they still hold their per-thread state and may still be at work.
        qAddPostRoutine([] { threads.waitForDone(); });
        return true;
    }();
    Q_UNUSED(ready);
    return threads;
}

void BackgroundJob::WatcherDeleter::operator()(QFutureWatcherBase *watcher) const
{
    watcher->disconnect();
    if (watcher == delivering)
        watcher->deleteLater();
    else
        delete watcher;
}

BackgroundJob::Delivering::Delivering(QFutureWatcherBase *watcher) : mOuter(delivering)
{
    delivering = watcher;
}

BackgroundJob::Delivering::~Delivering()
{
    delivering = mOuter;
}
