#include "RecAndUploadWorker.h"

#include "BackgroundJob.h"
#include "HttpUpload.h"
#include "Log.h"
#include "Mp3Stream.h"
#include "ServerAddress.h"
#include "StdioFile.h"
#include "WorkCancel.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <vector>

namespace {

using namespace std::chrono_literals;

// The pause doubles after each repeat: with 500 ms and 3 repeats a part waits 500, 1000 and 2000
// ms, so it gets at most four tries.
std::atomic<int> retryFirstMs{500};
std::atomic<int> retryAttempts{3};

// The take's one encoder: 16-bit samples at the capture's rate in, MP3 at 11025 Hz out, appended
// to the take's MP3 file and handed back for the part.
class TakeEncoder
{
public:
    // The take's file is new: a file that has its name already (another take of the same
    // second, a file of the user's) is never replaced.
    explicit TakeEncoder(const QString &totalPath)
        : mTotal(std::fopen(QFile::encodeName(totalPath).constData(), "wbx+")),
          mStream(LameEncoder::Quality::Normal, Mp3Stream::Resampling::QuarterAt44100,
                  [this](const unsigned char *bytes, size_t size) { return append(bytes, size); })
    {
    }

    // The playing time of what was encoded so far, in whole seconds (truncated).
    uint32_t seconds() const
    {
        return mStream.rate() ? static_cast<uint32_t>(mStream.frames() / mStream.rate()) : 0;
    }

    std::optional<QString> failure() const
    {
        if (mStream.status() != 0)
            return QStringLiteral("Error: Mp3 encoding failed (%1)").arg(mStream.status());
        if (!mTotal)
            return QStringLiteral("Error: Mp3 encoding failed (%1)").arg(-81);
        return std::nullopt;
    }

    bool encode(const std::vector<int16_t> &samples, uint32_t rate, QByteArray &out)
    {
        mOut = &out;
        return mStream.encode(samples.data(), samples.size(), rate);
    }

    // The converter's and the encoder's remainder, then the stream tag into the take's file,
    // which is closed.
    bool finish(QByteArray &out)
    {
        mOut = &out;
        if (!mStream.finish())
            return false;
        std::fflush(mTotal.get());
        mStream.writeTag(mTotal.get());
        return std::fclose(mTotal.release()) == 0;
    }

    const QString &error() const { return mStream.error(); }

private:
    bool append(const unsigned char *bytes, size_t size)
    {
        mOut->append(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
        return size == 0 || std::fwrite(bytes, 1, size, mTotal.get()) == size;
    }

    StdioFile mTotal;
    Mp3Stream mStream;
    QByteArray *mOut = nullptr;
};

} // namespace

// The capture's side of the worker: the capture file may outlive the worker (the program ends
// during a take), so the worker detaches it before it goes.
class RecAndUploadWorker::Feed : public CaptureListener
{
public:
    explicit Feed(RecAndUploadWorker &worker) : mWorker(&worker) {}

    void captured(const int16_t *samples, size_t frames, uint32_t rate) override
    {
        std::lock_guard lock(mMutex);
        if (mWorker)
            mWorker->queue(samples, frames, rate);
    }
    // The rest goes with the finish, which comes after the capture's end.
    void captureEnded() override {}
    void detach()
    {
        std::lock_guard lock(mMutex);
        mWorker = nullptr;
    }

private:
    std::mutex mMutex;
    RecAndUploadWorker *mWorker;
};

RecAndUploadWorker::RecAndUploadWorker(QString totalPath, Account account, Callbacks callbacks)
    : mTotalPath(std::move(totalPath)), mAccount(std::move(account)),
      mCallbacks(std::move(callbacks)), mFeed(std::make_shared<Feed>(*this))
{
    mThread = std::thread(&RecAndUploadWorker::run, this);
}

RecAndUploadWorker::~RecAndUploadWorker()
{
    mFeed->detach();
    request(Abort);
    mThread.join();
}

std::shared_ptr<CaptureListener> RecAndUploadWorker::captureListener() const
{
    return mFeed;
}

void RecAndUploadWorker::queue(const int16_t *samples, size_t frames, uint32_t rate)
{
    {
        std::lock_guard lock(mMutex);
        mArrived.insert(mArrived.end(), samples, samples + frames);
        mRate = rate;
    }
    mChanged.notify_all();
}

RecAndUploadWorker::Arrived RecAndUploadWorker::takeArrived()
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return mArrived.size() >= kPartFrames || mRequest != Running; });
    Arrived arrived{std::move(mArrived), mRate};
    mArrived.clear();
    return arrived;
}

void RecAndUploadWorker::abortInBackground(std::unique_ptr<RecAndUploadWorker> worker)
{
    if (!worker)
        return;
    // Once this returns no callback is running and none will follow, so the caller may destroy
    // what the callbacks refer to.
    worker->forgetCallbacks();
    worker->request(Abort);
    // A thread of the background work joins it; the program's end waits for those.
    std::shared_ptr<RecAndUploadWorker> ending(std::move(worker));
    static_cast<void>(
        QtConcurrent::run(&BackgroundJob::pool(), [ending]() mutable { ending.reset(); }));
}

void RecAndUploadWorker::forgetCallbacks()
{
    std::lock_guard lock(mCallbackMutex);
    mCallbacks = {};
}

void RecAndUploadWorker::reportUploadFailed(const QString &failure)
{
    // Held during the call, which makes forgetCallbacks() wait for a callback under way. The
    // callback must therefore not drop this worker's callbacks itself: the mutex is not recursive.
    std::lock_guard lock(mCallbackMutex);
    if (mCallbacks.uploadFailed)
        mCallbacks.uploadFailed(failure);
}

void RecAndUploadWorker::request(Request request)
{
    {
        std::lock_guard lock(mMutex);
        // An abort overrides a finish; nothing overrides an abort.
        if (request > mRequest)
            mRequest = request;
        // Set under mMutex, so a thread about to wait on mChanged cannot miss it.
        if (request == Abort)
            mStopSending = true;
    }
    mChanged.notify_all();
}

RecAndUploadWorker::Request RecAndUploadWorker::currentRequest() const
{
    std::lock_guard lock(mMutex);
    return mRequest;
}

void RecAndUploadWorker::waitForEnd(const std::function<bool()> &cancelled)
{
    std::unique_lock lock(mMutex);
    while (!mEnded) {
        // Wakes at least every 50 ms to ask cancelled(), even when nothing is announced. The wait
        // ends only with the worker, so Finish or Abort should have been requested before.
        mChanged.wait_for(lock, 50ms);
        // Not asked again once the take is kept. cancelled() runs with mMutex held and must not
        // call methods of this worker that lock it.
        if (cancelled && !mKeepLocally && cancelled()) {
            // keepLocally() locks mMutex itself.
            lock.unlock();
            keepLocally();
            lock.lock();
        }
    }
}

RecAndUploadWorker::Result RecAndUploadWorker::result() const
{
    std::lock_guard lock(mMutex);
    return mResult;
}

void RecAndUploadWorker::keepLocally()
{
    {
        std::lock_guard lock(mMutex);
        // Set before mStopSending, so that send(), finding its transfer broken off, already sees
        // the reason and does not report a failure.
        mKeepLocally = true;
        mStopSending = true;
    }
    mChanged.notify_all();
}

bool RecAndUploadWorker::pauseBeforeRetry(std::chrono::milliseconds time)
{
    std::unique_lock lock(mMutex);
    // A Finish does not shorten this wait, since the part is still to be delivered; only a stop of
    // the sending does.
    return !mChanged.wait_for(lock, time, [this] { return mStopSending.load(); });
}

void RecAndUploadWorker::setRetryPauses(std::chrono::milliseconds first, int attempts)
{
    // Read at the start of each part, so it applies to a running take from its next part on. An
    // attempts value of 0 means one try without repeats.
    retryFirstMs = static_cast<int>(first.count());
    retryAttempts = attempts;
}

// One take's passes, on the worker's thread.
class RecAndUploadWorker::Pass
{
public:
    // For /r/a.b.mp3 the base path is /r/a.b, and the first part is /r/a.b_0.mp3. The GUID is made
    // once and goes with every numbered part of the take.
    explicit Pass(RecAndUploadWorker &worker)
        : w(worker), mEncoder(worker.mTotalPath),
          mBasePath(QFileInfo(worker.mTotalPath).path() + QLatin1Char('/') +
                    QFileInfo(worker.mTotalPath).completeBaseName()),
          mGuid(QUuid::createUuid().toString(QUuid::WithoutBraces)),
          mUrl(ServerAddress::make(worker.mAccount.host,
                                   QStringLiteral("/omvomonitorserver/go.aspx")))
    {
    }

    Result run()
    {
        mResult.fileName = w.mTotalPath;
        if (const auto failure = mEncoder.failure())
            return failWithoutFile(*failure);
        for (;;) {
            // A finish comes once the capture has ended: all its samples are here then.
            const Arrived arrived = w.takeArrived();
            const Request request = w.currentRequest();
            if (request == Abort) {
                QFile::remove(w.mTotalPath);
                return {};
            }
            const bool isLast = request == Finish;
            if (isLast && mBlock == 0 && arrived.samples.empty())
                return nothingCaptured();
            if (arrived.samples.empty() && !isLast)
                continue;
            QByteArray bytes;
            if (!mEncoder.encode(arrived.samples, arrived.rate, bytes) ||
                (isLast && !mEncoder.finish(bytes)))
                return failWithoutFile(
                    QStringLiteral("Error: Mp3 encoding failed (%1)").arg(mEncoder.error()));
            if (mUploading)
                send(bytes, isLast);
            ++mBlock;
            if (isLast)
                return mResult;
        }
    }

private:
    void send(const QByteArray &bytes, bool isLast)
    {
        // A take that fits into a single pass needs no part file: finish() has closed the take's
        // own file, and that is sent.
        const bool whole = isLast && mBlock == 0;
        const QString partPath = mBasePath + QStringLiteral("_%1.mp3").arg(mBlock);
        ServerReply reply;
        if (!whole && !writePart(partPath, bytes)) {
            reply = ServerReply::failure(
                ServerReply::Kind::Local,
                QStringLiteral("Error: The part file %1 cannot be written.").arg(partPath));
        } else {
            // Only the last part can know the playing time; the others send 0.
            const uint32_t duration = isLast ? mEncoder.seconds() : 0;
            reply = sendWithRetries(whole ? w.mTotalPath : partPath, whole, isLast, duration);
        }
        // The link is pasted and opened: a reply that is anything but a web address fails.
        if (isLast && reply.ok() && !ServerAddress::isWebAddress(reply.text)) {
            Log::warning(QStringLiteral("[RecAndUpload] the reply to the last part is not a "
                                        "link: %1")
                             .arg(reply.text.left(200)));
            reply =
                ServerReply::failure(ServerReply::Kind::ServerError,
                                     QStringLiteral("Error: The server's reply is not a link."));
        }
        QFile::remove(partPath);
        if (reply.ok()) {
            if (isLast)
                mResult.message = reply.text;
            return;
        }
        // The take goes on into its file; only the sending ends.
        mUploading = false;
        // Tested first, because a transfer that the user stopped comes back as a failed reply too.
        if (w.mKeepLocally) {
            mResult.keptLocally = true;
            return;
        }
        // An aborted take is thrown away: nothing to report.
        if (w.currentRequest() == Abort)
            return;
        Log::warning(QStringLiteral("[RecAndUpload] part %1 of %2 failed: %3")
                         .arg(mBlock)
                         .arg(w.mTotalPath, reply.text));
        mResult.message = reply.text;
        // Set for the last part as well, where exitWithError stays false: this is what keeps
        // link() from returning the failure text as a link.
        mResult.failure = reply;
        // After the last part the take is ending anyway, and the failure is found in result().
        if (!isLast) {
            mResult.exitWithError = true;
            w.reportUploadFailed(reply.text);
        }
    }

    static bool writePart(const QString &path, const QByteArray &bytes)
    {
        QFile part(path);
        return part.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               part.write(bytes) == bytes.size();
    }

    ServerReply sendWithRetries(const QString &file, bool whole, bool isLast, uint32_t duration)
    {
        auto pauseTime = std::chrono::milliseconds(retryFirstMs.load());
        for (int attempt = 0;; ++attempt) {
            HttpUpload upload;
            if (whole) {
                upload.initWithURL(mUrl, w.mAccount.userId, file, duration);
            } else {
                // The name sent is the take's, while the bytes come from the part file given to
                // setRealFile().
                upload.initWithURL(mUrl, w.mAccount.userId, QFileInfo(w.mTotalPath).fileName(),
                                   duration);
                upload.setRealFile(file, mGuid, isLast, mBlock);
            }
            // Each part is the owner's act: the server takes no part of a take from anyone else.
            upload.setCredentials(w.mAccount.user, w.mAccount.password);
            const ServerReply reply = upload.upload();
            // Only network failures are repeated; any other reply is final. With 3 repeats,
            // attempts 0 to 3 are made.
            if (!reply.isNetworkFailure() || attempt >= retryAttempts.load())
                return reply;
            Log::info(QStringLiteral("[RecAndUpload] part %1 failed (%2); trying again")
                          .arg(mBlock)
                          .arg(reply.text));
            // When the sending was stopped, the failed reply goes back and send() finds out why.
            if (!w.pauseBeforeRetry(pauseTime))
                return reply;
            pauseTime *= 2;
        }
    }

    // A take with nothing in it is not kept.
    Result nothingCaptured()
    {
        QFile::remove(w.mTotalPath);
        mResult.fileName.reset();
        mResult.message = QStringLiteral("Error: The take has no sound.");
        mResult.exitWithError = true;
        return mResult;
    }

    Result failWithoutFile(const QString &text)
    {
        w.reportUploadFailed(text);
        mResult.message = text;
        mResult.exitWithError = true;
        // The file is not complete: it stays for the user, but is not listed as a recording.
        mResult.fileName.reset();
        return mResult;
    }

    RecAndUploadWorker &w;
    TakeEncoder mEncoder;
    const QString mBasePath;
    const QString mGuid;
    const QString mUrl;
    Result mResult;
    int mBlock = 0;
    // Never becomes true again within a take, since the server would lack a part in between.
    bool mUploading = true;
};

void RecAndUploadWorker::run()
{
    // Keeping the take locally, or aborting it, ends a transfer under way at once.
    WorkCancel::Scope scope(mStopSending);
    // The Pass is a temporary that is gone at the end of this statement, so the encoder and its
    // file are released before anyone is told of the end.
    const Result result = Pass(*this).run();
    {
        // Both are set under one lock, so whoever sees mEnded also finds the result.
        std::lock_guard lock(mMutex);
        mResult = result;
        mEnded = true;
    }
    mChanged.notify_all();
}
