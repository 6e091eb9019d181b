#include "CurlEasy.h"

#include "HttpClient.h"
#include "HttpUpload.h"
#include "Log.h"

#include <curl/curl.h>

#include <atomic>

namespace {

std::atomic<long> noProgressSeconds{60};

QString failureTextForStatus(long status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Error: Unintelligble request.");
    case 404:
        return QStringLiteral("Error: Requested URL not found.");
    case 405:
        return QStringLiteral("Error: Server does not support requested method.");
    case 500:
        return QStringLiteral("Error: Unknown server error.");
    case 503:
        return QStringLiteral("Error: Server capacity reached.");
    }
    return QStringLiteral("Error: Server request failed.");
}

} // namespace

void CurlEasy::Cleanup::operator()(CURL *handle) const
{
    curl_easy_cleanup(handle);
}

CurlEasy::CurlEasy()
{
    HttpUpload::ensureGlobalInit();
    // A failed global initialisation is not repeated: no handle is made after it.
    if (HttpUpload::globalInitResult.load() == CURLE_OK)
        mHandle.reset(curl_easy_init());
}

void CurlEasy::setCommonOptions(const QByteArray &url)
{
    CURL *curl = mHandle.get();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, HttpClient::kUserAgent);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Neither the user's address nor one that a server names may reach local files or other
    // protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Slow transfers run to their end; only one that stops moving altogether is ended.
    const long seconds = noProgressSeconds.load();
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    HttpClient::setupProxy(curl, url);
}

std::optional<QString> CurlEasy::perform(const char *tag)
{
    const CURLcode result = curl_easy_perform(mHandle.get());
    if (result == CURLE_OK)
        return std::nullopt;
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(mHandle.get(), CURLINFO_RESPONSE_CODE, &status);
        const QString text = failureTextForStatus(status);
        Log::error(
            QStringLiteral("%1 Http error: %2 (%3)").arg(QLatin1String(tag)).arg(status).arg(text));
        return text;
    }
    const QString text = internalErrorText(result);
    Log::error(QStringLiteral("%1 curl internal error: %2 %3")
                   .arg(QLatin1String(tag))
                   .arg(int(result))
                   .arg(text));
    return text;
}

QString CurlEasy::internalErrorText(int code)
{
    return QStringLiteral("Error: Internal error (%1).")
        .arg(QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code))));
}

void CurlEasy::setNoProgressLimit(std::chrono::seconds limit)
{
    noProgressSeconds.store(static_cast<long>(limit.count()));
}
