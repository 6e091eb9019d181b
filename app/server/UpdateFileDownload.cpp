#include "UpdateFileDownload.h"

#include "BackgroundJob.h"
#include "CurlEasy.h"
#include "HttpClient.h"
#include "UpdateFile.h"
#include "WorkCancel.h"

// For libcurl's result codes only.
#include <curl/curl.h>

namespace {

// The caller's flag, or the Cancel of the background work that runs the transfer.
bool isCancelled(const std::atomic<bool> &cancelled)
{
    return cancelled.load() || WorkCancel::requested();
}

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
    HttpTransfer transfer = CurlEasy::transferOf(HttpClient::escapeAddress(address));
    transfer.followRedirects = true;
    // Neither a proxy nor the server may answer with a copy it kept.
    transfer.headers = {QByteArrayLiteral("Cache-Control: no-cache")};
    // At most UpdateFile::kMaxBytes are kept; at the limit, the transfer ends.
    QByteArray data;
    bool cut = false;
    transfer.received = [&data, &cut](const char *bytes, std::size_t size) {
        const qsizetype room = UpdateFile::kMaxBytes - data.size();
        if (qsizetype(size) > room) {
            data.append(bytes, room);
            cut = true;
            return false;
        }
        data.append(bytes, qsizetype(size));
        return true;
    };
    transfer.cancelled = [&cancelled] { return isCancelled(cancelled); };

    const HttpOutcome outcome = curl.run(transfer);
    if (isCancelled(cancelled)) {
        result.failure = CurlEasy::internalErrorText(CURLE_ABORTED_BY_CALLBACK);
        return result;
    }
    // Ended at the limit: the beginning of the file is what counts.
    if (!(outcome.code == CURLE_WRITE_ERROR && cut)) {
        if (const auto failure = curl.failureOf(outcome, "[HttpClient]")) {
            result.failure = failure->text;
            return result;
        }
    }
    result.ok = true;
    result.data = std::move(data);
    result.whole = !cut;
    return result;
}
