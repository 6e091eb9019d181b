#pragma once

#include "CaptureListener.h"
#include "OmvoLoginController.h"
#include "ServerReply.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The worker of a record-and-upload take: it listens to the capture (captureListener(), given
// to the capture file when the capture starts), and for every capture buffer that arrived
// encodes it into the take's MP3 file with one encoder for the whole take and sends the same
// bytes as the next numbered part of the take to the sharing server; at the finish the rest
// and the encoder's remainder go as the last part, whose reply is the recording's link.
// No take is lost: a part that fails on the network is tried again; when the upload cannot go
// on, the take goes on being encoded into its MP3 file, which is completed for the recordings
// list without a link. No widgets; the callback runs on the worker's thread. The take's file is
// created by the worker and never replaces a file of that name.
class RecAndUploadWorker
{
public:
    // The account of the login the take is uploaded with.
    using Account = OmvoLoginController::Login;
    // How the take ended.
    struct Result
    {
        // The reply to the last part (the link), or the failure text; none after an abort.
        std::optional<QString> message;
        // The upload could not go on; message says why.
        bool exitWithError = false;
        // The take's MP3 file, complete; none after an abort or when nothing could be encoded.
        std::optional<QString> fileName;
        // The user chose to keep the take on this computer while it was being sent.
        bool keptLocally = false;
        // Why the sending ended, when it failed.
        std::optional<ServerReply> failure;

        // The recording's link: the last part's reply, when the whole take went to the server.
        std::optional<QString> link() const
        {
            if (!fileName || exitWithError || failure || keptLocally)
                return std::nullopt;
            return message;
        }
    };
    struct Callbacks
    {
        // The upload cannot go on (once, before the end): the take should be stopped.
        std::function<void(const QString &failure)> uploadFailed;
    };
    enum Request
    {
        Running = 0,
        Finish = 1,
        Abort = 2
    };

    // Starts waiting for the capture's samples, to be encoded into totalPath (the take's MP3
    // file).
    RecAndUploadWorker(QString totalPath, Account account, Callbacks callbacks);
    // Aborts a worker still running and waits for its end.
    ~RecAndUploadWorker();
    // What the capture file tells of the take; it may outlive the worker.
    std::shared_ptr<CaptureListener> captureListener() const;
    // Aborts the worker and lets it end on a thread of the background work (BackgroundJob), so
    // that the caller never waits for a transfer.
    static void abortInBackground(std::unique_ptr<RecAndUploadWorker> worker);
    RecAndUploadWorker(const RecAndUploadWorker &) = delete;
    RecAndUploadWorker &operator=(const RecAndUploadWorker &) = delete;

    // Asks to finish (Finish) or abort (Abort). Any pass answers, with or without new samples.
    // An abort also ends a transfer under way at once.
    void request(Request request);
    // Waits until the worker has ended; at once when it has. cancelled() is asked while waiting:
    // when it says so, the take is kept on this computer (keepLocally).
    void waitForEnd(const std::function<bool()> &cancelled = {});
    // How the take ended, once it has.
    Result result() const;
    // Stops sending (a transfer under way ends at once); the take is still completed locally.
    void keepLocally();
    // No callback runs from here on: whoever set them may go before the worker ends.
    void forgetCallbacks();

    // The pauses before the repeats of a part that failed on the network (tests shorten them).
    static void setRetryPauses(std::chrono::milliseconds first, int attempts);
    // A part is sent once this many frames have arrived: one capture buffer.
    static constexpr size_t kPartFrames = 32768;

private:
    class Pass;
    class Feed;
    // The samples that arrived, taken out once a part's worth is there, or all of them when a
    // request came; waits until then, or until the sending was stopped.
    struct Arrived
    {
        std::vector<int16_t> samples;
        uint32_t rate = 0;
    };
    Arrived takeArrived();
    void queue(const int16_t *samples, size_t frames, uint32_t rate);

    void run();
    // Waits before the next try of a part; false when the sending was stopped meanwhile.
    bool pauseBeforeRetry(std::chrono::milliseconds time);
    Request currentRequest() const;
    void reportUploadFailed(const QString &failure);

    const QString mTotalPath;
    const Account mAccount;
    std::mutex mCallbackMutex;
    Callbacks mCallbacks;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    Request mRequest = Running;
    bool mEnded = false;
    std::vector<int16_t> mArrived;
    uint32_t mRate = 0;
    Result mResult;
    std::atomic<bool> mKeepLocally{false};
    // Set by keepLocally() and by an abort: ends the transfer under way (WorkCancel).
    std::atomic<bool> mStopSending{false};
    std::shared_ptr<Feed> mFeed;
    std::thread mThread;
};
