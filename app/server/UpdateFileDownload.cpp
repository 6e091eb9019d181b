#include "UpdateFileDownload.h"

#include "CurlEasy.h"
#include "HttpClient.h"
#include "UpdateFile.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct Collector
{
    QByteArray data;
    bool cut = false;
};

// Keeps at most UpdateFile::kMaxBytes; at the limit, ends the transfer.
std::size_t collect(char *bytes, std::size_t size, std::size_t count, void *collector)
{
    auto *into = static_cast<Collector *>(collector);
    const auto length = qsizetype(size * count);
    const qsizetype room = UpdateFile::kMaxBytes - into->data.size();
    if (length > room) {
        into->data.append(bytes, room);
        into->cut = true;
        return 0;
    }
    into->data.append(bytes, length);
    return size * count;
}

// libcurl calls this about once a second even while nothing arrives.
int checkCancelled(void *cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(cancelled)->load() ? 1 : 0;
}

struct HeaderListFree
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

UpdateFileDownload::~UpdateFileDownload()
{
    stop();
}

void UpdateFileDownload::stop()
{
    mCancelled.store(true);
    if (mThread.joinable())
        mThread.join();
    mCancelled.store(false);
}

void UpdateFileDownload::start(const QString &address, Done done)
{
    stop();
    mThread = std::thread([this, address, done = std::move(done)] {
        Result result = fetch(address, mCancelled);
        if (mCancelled.load())
            return;
        QMetaObject::invokeMethod(
            &mReceiver, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
    });
}

UpdateFileDownload::Result UpdateFileDownload::fetch(const QString &address,
                                                     const std::atomic<bool> &cancelled)
{
    Result result;
    CurlEasy curl;
    if (!curl.isValid()) {
        result.failure = QLatin1String(CurlEasy::kInitFailedText);
        return result;
    }
    CURL *handle = curl.handle();
    curl.setCommonOptions(HttpClient::escapeAddress(address));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    // Neither a proxy nor the server may answer with a copy it kept.
    const std::unique_ptr<curl_slist, HeaderListFree> headers(
        curl_slist_append(nullptr, "Cache-Control: no-cache"));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    Collector collector;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collector);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(handle);
    if (cancelled.load()) {
        result.failure = CurlEasy::internalErrorText(CURLE_ABORTED_BY_CALLBACK);
        return result;
    }
    // Ended by collect() at the limit: the beginning of the file is what counts.
    if (!(code == CURLE_WRITE_ERROR && collector.cut)) {
        if (const auto failure = curl.failureOf(code, "[HttpClient]")) {
            result.failure = failure->text;
            return result;
        }
    }
    result.ok = true;
    result.data = std::move(collector.data);
    result.whole = !collector.cut;
    return result;
}
