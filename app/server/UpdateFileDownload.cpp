#include "UpdateFileDownload.h"

#include "BackgroundJob.h"
#include "CurlEasy.h"
#include "HttpClient.h"
#include "UpdateFile.h"
#include "WorkCancel.h"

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
// The caller's flag, or the Cancel of the background work that runs the transfer.
bool isCancelled(const std::atomic<bool> &cancelled)
{
    return cancelled.load() || WorkCancel::requested();
}

int checkCancelled(void *cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return isCancelled(*static_cast<const std::atomic<bool> *>(cancelled)) ? 1 : 0;
}

struct HeaderListFree
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

UpdateFileDownload::UpdateFileDownload() = default;

UpdateFileDownload::~UpdateFileDownload() = default;

void UpdateFileDownload::start(const QString &address, Done done)
{
    mJob = BackgroundJob::start<Result>(
        [address] {
            static const std::atomic<bool> kNotCancelled{false};
            return fetch(address, kNotCancelled);
        },
        std::move(done));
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
    if (isCancelled(cancelled)) {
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
