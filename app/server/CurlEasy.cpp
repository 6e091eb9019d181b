#include "CurlEasy.h"

#include "Log.h"
#include "ProxyKeyring.h"
#include "WorkCancel.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<long> noProgressSeconds{60};
std::atomic<int> globalInitStatus{-1};
std::mutex globalInitMutex;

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

// Failures of this computer (a file, memory, the address itself): another try would fail the
// same way. Every other failure of the transfer is the network's.
bool isLocalFailure(int result)
{
    switch (result) {
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return true;
    }
    return false;
}

// libcurl calls it often while data moves and about once a second while none does.
int cancelCheck(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return WorkCancel::requested() ? 1 : 0;
}

} // namespace

void CurlEasy::Cleanup::operator()(CURL *handle) const
{
    curl_easy_cleanup(handle);
}

CurlEasy::CurlEasy()
{
    ensureGlobalInit();
    if (globalInitStatus.load() == CURLE_OK)
        mHandle.reset(curl_easy_init());
}

void CurlEasy::setCommonOptions(const QByteArray &url)
{
    CURL *curl = mHandle.get();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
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
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &cancelCheck);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    setupProxy(curl, url);
}

void CurlEasy::setCredentials(const QString &user, const QString &password)
{
    if (user.isEmpty())
        return;
    CURL *curl = mHandle.get();
    // Name and password go separately, so that a colon in either cannot shift them.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.toUtf8().constData());
}

std::optional<ServerReply> CurlEasy::perform(const char *tag)
{
    return failureOf(curl_easy_perform(mHandle.get()), tag);
}

std::optional<ServerReply> CurlEasy::failureOf(int result, const char *tag)
{
    using Kind = ServerReply::Kind;
    if (result == CURLE_OK)
        return std::nullopt;
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(mHandle.get(), CURLINFO_RESPONSE_CODE, &status);
        const QString text = failureTextForStatus(status);
        Log::error(
            QStringLiteral("%1 Http error: %2 (%3)").arg(QLatin1String(tag)).arg(status).arg(text));
        return ServerReply::failure(Kind::HttpStatus, text, status);
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        Log::info(QStringLiteral("%1 transfer cancelled by the user").arg(QLatin1String(tag)));
        return ServerReply::failure(Kind::Cancelled, QLatin1String(kCancelledText));
    }
    const QString text = internalErrorText(result);
    Log::error(QStringLiteral("%1 curl internal error: %2 %3")
                   .arg(QLatin1String(tag))
                   .arg(int(result))
                   .arg(text));
    return ServerReply::failure(isLocalFailure(result) ? Kind::Local : Kind::Network, text);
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

int CurlEasy::globalInitResult()
{
    return globalInitStatus.load();
}

void CurlEasy::globalInit()
{
    const CURLcode result = curl_global_init(CURL_GLOBAL_ALL);
    globalInitStatus.store(result);
    if (result != CURLE_OK) {
        Log::error(QStringLiteral("[HttpUpload] curl global init error: %1 (%2)")
                       .arg(int(result))
                       .arg(QString::fromUtf8(curl_easy_strerror(result))));
    }
}

void CurlEasy::ensureGlobalInit()
{
    if (globalInitStatus.load() != -1)
        return;
    std::lock_guard lock(globalInitMutex);
    if (globalInitStatus.load() == -1)
        globalInit();
}

void CurlEasy::setupProxy(CURL *handle, const QByteArray &url)
{
    // An empty proxy text keeps libcurl from choosing one of its own: the desktop's choice
    // (environment, or the desktop settings through libproxy) is the only one.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl::fromEncoded(url)));
    for (const QNetworkProxy &proxy : proxies) {
        if (proxy.type() != QNetworkProxy::HttpProxy || proxy.hostName().isEmpty())
            continue;
        QString text = proxy.hostName();
        if (proxy.port() != 0)
            text += QStringLiteral(":%1").arg(proxy.port());
        curl_easy_setopt(handle, CURLOPT_PROXY, text.toUtf8().constData());

        QString account = proxy.user();
        QString password = proxy.password();
        if (account.isEmpty() && !ProxyKeyring::find(proxy.hostName(), account, password))
            return;
        // Name and password go separately, so that a colon in either cannot shift them.
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, account.toUtf8().constData());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, password.toUtf8().constData());
        return;
    }
}
