#pragma once

#include <QString>

// The addresses of the sharing server, made from the host as the user wrote it in the settings:
// "host" or "host:port" gives "http://" addresses; "https://host[:port]" gives https ones, so
// that the password never crosses the network in the clear ("http://host" is accepted too).
class ServerAddress
{
public:
    ServerAddress() = delete;

    // The scheme, host and port followed by path (which begins with "/").
    static QString make(const QString &host, const QString &path);

    // Whether host names a server and nothing else: a name or an address, an optional port and
    // an optional "http://" or "https://" in front; no path, query, space or user part.
    static bool isValidHost(const QString &host);

    // The message for a host that is not valid.
    static QString invalidHostText(const QString &host);

    // Whether text is one web address and nothing else: a single line, "http://" or "https://"
    // with a host. What a server hands out as a link is pasted and opened only when it is one.
    static bool isWebAddress(const QString &text);
};
