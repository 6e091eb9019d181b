#include "BackgroundJob.h"

namespace {

constexpr int kJobThreads = 16;
thread_local QFutureWatcherBase *delivering = nullptr;

} // namespace

QThreadPool &BackgroundJob::pool()
{
    static QThreadPool threads;
    static const bool sized = (threads.setMaxThreadCount(kJobThreads), true);
    Q_UNUSED(sized);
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
