#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class BackgroundJob;

// The update file fetched in the background (BackgroundJob): the main loop runs on while the
// file comes, and its result is delivered on the event loop of the thread that started it. No
// cached copy is used, here or along the way. At most UpdateFile::kMaxBytes of the file are read.
class UpdateFileDownload
{
public:
    struct Result
    {
        bool ok = false;
        // The file, or its first UpdateFile::kMaxBytes when `whole` is false.
        QByteArray data;
        bool whole = true;
        // Why the download failed, as the server client words it ("Error: ...").
        QString failure;
    };
    using Done = std::function<void(const Result &)>;

    UpdateFileDownload();
    // Cancels a download that still runs, without delivering it; returns at once.
    ~UpdateFileDownload();
    UpdateFileDownload(const UpdateFileDownload &) = delete;
    UpdateFileDownload &operator=(const UpdateFileDownload &) = delete;

    // Starts fetching address (http or https; redirects are followed). `done` runs later on
    // this thread's event loop, unless this object has gone by then. One download at a time: a
    // new start cancels the one before.
    void start(const QString &address, Done done);

    // The same transfer, blocking the calling thread until it ends or `cancelled` is set.
    static Result fetch(const QString &address, const std::atomic<bool> &cancelled);

private:
    std::unique_ptr<BackgroundJob> mJob;
};
