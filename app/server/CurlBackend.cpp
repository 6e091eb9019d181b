#include "CurlBackend.h"

#include "ProxyKeyring.h"

#include <QFile>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <tuple>

namespace {

struct EasyCleanup
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct MimeFree
{
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
struct HeaderListFree
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

std::size_t receive(char *data, std::size_t size, std::size_t count, void *transfer)
{
    const std::size_t length = size * count;
    return static_cast<const HttpTransfer *>(transfer)->received(data, length) ? length : 0;
}

// libcurl calls it often while data moves and about once a second while none does.
int cancelCheck(void *transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *of = static_cast<const HttpTransfer *>(transfer);
    return of->cancelled && of->cancelled() ? 1 : 0;
}

// The desktop's HTTP proxy for url, and its credentials from the keyring; with no proxy for url
// the transfer connects directly.
void setupProxy(CURL *handle, const QByteArray &url)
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

} // namespace

int CurlBackend::globalInit()
{
    return curl_global_init(CURL_GLOBAL_ALL);
}

HttpOutcome CurlBackend::perform(const HttpTransfer &transfer)
{
    const std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
    if (!handle)
        return {CURLE_FAILED_INIT, 0};
    CURL *curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, HttpTransfer::kUserAgent);
    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.constData());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Neither the user's address nor one that a server names may reach local files or other
    // protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Slow transfers run to their end; only one that stops moving altogether is ended.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, transfer.noProgressSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, transfer.noProgressSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &cancelCheck);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    setupProxy(curl, transfer.url);

    if (!transfer.user.isEmpty()) {
        // Name and password go separately, so that a colon in either cannot shift them.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, transfer.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, transfer.password.toUtf8().constData());
    }
    if (transfer.followRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    }
    std::unique_ptr<curl_slist, HeaderListFree> headers;
    for (const QByteArray &header : transfer.headers) {
        // On a failure the list stays as it was, still ours.
        curl_slist *longer = curl_slist_append(headers.get(), header.constData());
        if (!longer)
            return {CURLE_OUT_OF_MEMORY, 0};
        std::ignore = headers.release();
        headers.reset(longer);
    }
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // The file is read from disk while it is sent; the part is named after its last path
    // component.
    std::unique_ptr<curl_mime, MimeFree> form;
    if (!transfer.uploadFile.isEmpty()) {
        form.reset(curl_mime_init(curl));
        curl_mimepart *part = curl_mime_addpart(form.get());
        curl_mime_name(part, "sendfile");
        curl_mime_filedata(part, QFile::encodeName(transfer.uploadFile).constData());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
    }

    HttpOutcome outcome;
    outcome.code = curl_easy_perform(curl);
    if (outcome.code == CURLE_HTTP_RETURNED_ERROR)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
    return outcome;
}

QString CurlBackend::resultText(int code)
{
    return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code)));
}

bool CurlBackend::findProxyCredentials(const QString &host, QString &account, QString &password)
{
    return ProxyKeyring::find(host, account, password);
}
