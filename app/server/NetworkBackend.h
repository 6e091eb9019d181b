#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtPlugin>

#include <cstddef>
#include <functional>

// One HTTP transfer of the server client, as the network plugin performs it with libcurl: the
// fixed user agent, fail-on-error, http and https only (also for redirects), the no-progress
// limit and the desktop's proxy, with its credentials from the keyring.
struct HttpTransfer
{
    static constexpr const char *kUserAgent = "My User Agent v1.0";

    // Sent as it stands.
    QByteArray url;
    // Sent in an HTTP Basic Authorization header, never in the address; none when user is empty.
    QString user;
    QString password;
    // When not empty: a multipart POST with this file as its one part, "sendfile", read from
    // disk while it is sent.
    QString uploadFile;
    QList<QByteArray> headers;
    // At most five redirects, when true.
    bool followRedirects = false;
    // A transfer that moves no byte for this long ends with libcurl's time-out failure; a
    // connection attempt is bounded the same way.
    long noProgressSeconds = 60;
    // Each piece of the reply body as it comes; false ends the transfer with a write failure.
    std::function<bool(const char *data, std::size_t size)> received;
    // Asked often while data moves and about once a second while none does; true ends the
    // transfer as aborted.
    std::function<bool()> cancelled;
};

// What a transfer came to.
struct HttpOutcome
{
    // libcurl's result code (0 = success).
    int code = 0;
    // The server's HTTP status when code says it refused the request.
    long status = 0;
};

// The network as the program sees it. It lives in a plugin of its own (the only code that maps
// libcurl, its TLS stack and libsecret), loaded at the first transfer, so that the tray program
// starts and idles without them. Any thread may use it.
class NetworkBackend
{
public:
    virtual ~NetworkBackend() = default;

    // libcurl's one-time initialisation; its result code.
    virtual int globalInit() = 0;
    // Performs transfer, blocking the calling thread until it ends.
    virtual HttpOutcome perform(const HttpTransfer &transfer) = 0;
    // libcurl's own text for a result code.
    virtual QString resultText(int code) = 0;
    // The account and password stored in the keyring for a proxy host: true when found.
    virtual bool findProxyCredentials(const QString &host, QString &account, QString &password) = 0;
};

#define NetworkBackend_iid "org.omvo.NetworkBackend/1.0"
Q_DECLARE_INTERFACE(NetworkBackend, NetworkBackend_iid)
