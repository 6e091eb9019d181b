#pragma once

#include "ServerReply.h"

#include <QByteArray>
#include <QString>

// The application's plain HTTP requests to the sharing server: a GET whose reply is text and a
// GET written into a file. Both block the calling thread for the transfer. Every failure comes
// back as one short text beginning with "Error" that callers show unchanged.
class HttpClient
{
public:
    HttpClient() = delete;

    // GET of url, escaped as a whole first. True with the reply body in response; false with a
    // failure text or the server's error reply in response. An empty reply is a failure unless
    // allowEmpty.
    static bool sendGetRequest(const QString &url, QString &response, bool allowEmpty);
    // The same, with the account's user name and password in an Authorization header (for the
    // requests that change an account).
    static bool sendGetRequest(const QString &url, QString &response, bool allowEmpty,
                               const QString &user, const QString &password);
    // The same request, with what it came to: callers that act on the kind of a failure (a
    // record the server does not know, or a network that failed) ask this.
    static ServerReply get(const QString &url, bool allowEmpty, const QString &user = {},
                           const QString &password = {});

    // GET of url as it stands, the body written into pathName (created or truncated). True
    // with an empty response; false with a failure text. A failed download may leave the file.
    static bool downloadFile(const QString &url, QString &response, const QString &pathName);

    // The account and password stored in the keyring for host (a proxy host).
    static bool GetPasswordKeychain(const QString &host, QString &account, QString &password);

    // Whether text is an error reply: at least five characters that begin with "error" in
    // any letter case.
    static bool isErrorReply(const QString &text);

    // A value made safe to insert into a query: everything but letters, digits and - . _ ~ is
    // percent-encoded, so "&", "=", "+", "#", "%" or a space cannot split or add a parameter.
    static QString queryValue(const QString &value);

    // The whole-address escaping of sendGetRequest: every byte that RFC 2396 does not allow in
    // a URI is percent-encoded (as UTF-8); reserved characters and escapes already present
    // ("%" and two hex digits) stay as they are.
    static QByteArray escapeAddress(const QString &url);
};
