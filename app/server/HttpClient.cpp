/*
 * Runs blocking GET requests on top of CurlEasy, one fresh handle per call, and keeps no state
 * between calls. Both sendGetRequest overloads end in get(), which escapes the address, gathers
 * the body through write_get_cb and decodes it as UTF-8 before ServerReply judges it. downloadFile
 * takes its own path: the address is not escaped, and libcurl writes the bytes straight into an
 * open file.
 */
#include "HttpClient.h"

#include "CurlEasy.h"
#include "ProxyKeyring.h"
#include "StdioFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Explicit ASCII ranges keep the result independent of the locale, so the bytes of a multi-byte
// UTF-8 character are refused. '%' is absent from the list because escapeAddress decides about it
// from the two characters that follow.
bool allowedInUri(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // RFC 2396 unreserved marks and reserved characters.
    static constexpr std::string_view kAllowed = "-_.!~*'();/?:@&=+$,";
    return kAllowed.find(c) != std::string_view::npos;
}

} // namespace

bool HttpClient::sendGetRequest(const QString &url, QString &response, bool allowEmpty)
{
    return sendGetRequest(url, response, allowEmpty, QString(), QString());
}

bool HttpClient::sendGetRequest(const QString &url, QString &response, bool allowEmpty,
                                const QString &user, const QString &password)
{
    const ServerReply reply = get(url, allowEmpty, user, password);
    // Overwritten on success and failure alike; only the return value tells a body from an error
    // text.
    response = reply.text;
    return reply.ok();
}

ServerReply HttpClient::get(const QString &url, bool allowEmpty, const QString &user,
                            const QString &password)
{
    CurlEasy curl;
    if (!curl.isValid())
        return ServerReply::failure(ServerReply::Kind::Local,
                                    QLatin1String(CurlEasy::kInitFailedText));
    QByteArray collected;
    curl.setCommonOptions(escapeAddress(url));
    curl.setCredentials(user, password);
    curl_easy_setopt(curl.handle(), CURLOPT_WRITEFUNCTION, &HttpClient::write_get_cb);
    // libcurl keeps only this pointer, so collected has to outlive perform().
    curl_easy_setopt(curl.handle(), CURLOPT_WRITEDATA, &collected);
    if (auto failure = curl.perform("[HttpClient]"))
        return *std::move(failure);

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString body = decoder(collected);
    // A body that is not valid UTF-8 counts as empty: a failure by default, an empty reply with
    // allowEmpty.
    if (decoder.hasError())
        body.clear();
    if (body.isEmpty() && !allowEmpty)
        return ServerReply::failure(ServerReply::Kind::ServerError,
                                    QStringLiteral("Error: Empty content returned."));
    return ServerReply::fromBody(std::move(body));
}

bool HttpClient::downloadFile(const QString &url, QString &response, const QString &pathName)
{
    response.clear();
    CurlEasy curl;
    if (!curl.isValid()) {
        response = QLatin1String(CurlEasy::kInitFailedText);
        return false;
    }
    // Opened only once the handle exists, because "wb" truncates a file already there.
    StdioFile file(std::fopen(QFile::encodeName(pathName).constData(), "wb"));
    if (!file) {
        response = QStringLiteral("Error: File opening failed.");
        return false;
    }
    curl.setCommonOptions(url.toUtf8());
    // With no write function set, libcurl's default one passes the data to fwrite on this FILE
    // pointer.
    curl_easy_setopt(curl.handle(), CURLOPT_WRITEDATA, file.get());
    auto failure = curl.perform("[HttpClient]");
    // Data that only reaches the disk when the file is closed can still fail to be written.
    if (std::fclose(file.release()) != 0 && !failure)
        failure = ServerReply::failure(ServerReply::Kind::Local,
                                       CurlEasy::internalErrorText(CURLE_WRITE_ERROR));
    if (failure) {
        response = failure->text;
        return false;
    }
    return true;
}

void HttpClient::setupProxy(CURL *handle, const QByteArray &url)
{
    CurlEasy::setupProxy(handle, url);
}

std::size_t HttpClient::write_get_cb(char *data, std::size_t size, std::size_t count,
                                     void *collector)
{
    // A body can arrive in several pieces, hence the append. Returning any other count than the
    // one received would make libcurl end the transfer with a write error.
    static_cast<QByteArray *>(collector)->append(data, qsizetype(size * count));
    return size * count;
}

bool HttpClient::GetPasswordKeychain(const QString &host, QString &account, QString &password)
{
    return ProxyKeyring::find(host, account, password);
}

bool HttpClient::isErrorReply(const QString &text)
{
    // The length test comes first because first(5) needs five characters.
    return text.size() >= 5 &&
           text.first(5).compare(QLatin1String("error"), Qt::CaseInsensitive) == 0;
}

QString HttpClient::queryValue(const QString &value)
{
    // The encoded form is pure ASCII, so Latin-1 loses nothing: "a&b" gives "a%26b", which
    // escapeAddress later leaves alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray HttpClient::escapeAddress(const QString &url)
{
    const QByteArray bytes = url.toUtf8();
    QByteArray escaped;
    escaped.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // "%3D" stays as it is, while the '%' ending "100%" has no two digits after it and becomes
        // "%25".
        const bool isEscape = c == '%' && i + 2 < bytes.size() && isHexDigit(bytes[i + 1]) &&
                              isHexDigit(bytes[i + 2]);
        if (allowedInUri(c) || isEscape) {
            escaped.append(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Without the unsigned cast a byte above 127 could give a negative index. For 0xC3 the
            // halves are 12 and 3, giving "%C3".
            const auto byte = static_cast<unsigned char>(c);
            escaped.append('%').append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
        }
    }
    return escaped;
}
