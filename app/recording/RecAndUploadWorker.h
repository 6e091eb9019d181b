#pragma once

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

// The worker of a record-and-upload take: it follows the growing capture file every 100 ms,
// encodes what arrived into the take's MP3 file with one encoder for the whole take, and sends
// the same bytes as the next numbered part of the take to the sharing server; at the finish the
// rest and the encoder's remainder go as the last part, whose reply is the recording's link.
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

    // Starts following capturePath (created already) into totalPath (the take's MP3 file).
    RecAndUploadWorker(QString capturePath, QString totalPath, Account account,
                       Callbacks callbacks);
    // Aborts a worker still running and waits for its end.
    ~RecAndUploadWorker();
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

    // 4:1 decimation of 16-bit samples: each output is the mean of four inputs, summed in 32
    // bits and truncated toward zero. count / 4 samples are written; the rest is not used.
    static void simpleSampleRateConvert(const int16_t *in, std::size_t count, int16_t *out);

    // The pauses before the repeats of a part that failed on the network (tests shorten them).
    static void setRetryPauses(std::chrono::milliseconds first, int attempts);
    // How often the capture file is looked at: 100 ms unless a test needs it slower.
    static void setPollInterval(std::chrono::milliseconds interval);

private:
    class Pass;

    void run();
    // Waits for up to the poll interval, or until a request comes.
    void pause(std::chrono::milliseconds time);
    // Waits before the next try of a part; false when the sending was stopped meanwhile.
    bool pauseBeforeRetry(std::chrono::milliseconds time);
    Request currentRequest() const;
    void reportUploadFailed(const QString &failure);

    const QString mCapturePath;
    const QString mTotalPath;
    const Account mAccount;
    std::mutex mCallbackMutex;
    Callbacks mCallbacks;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    Request mRequest = Running;
    bool mEnded = false;
    Result mResult;
    std::atomic<bool> mKeepLocally{false};
    // Set by keepLocally() and by an abort: ends the transfer under way (WorkCancel).
    std::atomic<bool> mStopSending{false};
    std::thread mThread;
};
