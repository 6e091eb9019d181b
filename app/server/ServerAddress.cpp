#include "ServerAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QLatin1String kHttps("https://");
const QLatin1String kHttp("http://");

} // namespace

QString ServerAddress::make(const QString &host, const QString &path)
{
    if (host.startsWith(kHttps, Qt::CaseInsensitive))
        return kHttps + host.mid(kHttps.size()) + path;
    if (host.startsWith(kHttp, Qt::CaseInsensitive))
        return kHttp + host.mid(kHttp.size()) + path;
    return kHttp + host + path;
}

bool ServerAddress::isValidHost(const QString &host)
{
    // A name of letters, digits, dots, hyphens and underscores, or a bracketed IPv6 address,
    // and a port of up to five digits.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(https?://)?([A-Za-z0-9._-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(host).hasMatch();
}

QString ServerAddress::invalidHostText(const QString &host)
{
    return QStringLiteral("Error: \"%1\" is not a server host name (write it as host, "
                          "host:port or https://host).")
        .arg(host);
}

bool ServerAddress::isWebAddress(const QString &text)
{
    // No white space or control character anywhere: a line break would add keys to a paste.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
