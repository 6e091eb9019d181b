#include "CliCommand.h"
#include "HttpClient.h"

#include <QUrl>

#include <cstdio>

namespace {

// The reply as the server sent it, with a line break after it unless it ends in one.
void printReply(const QString &reply)
{
    const QByteArray bytes = reply.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    if (!bytes.endsWith('\n'))
        std::fputc('\n', stdout);
}

// The address as a failure line names it: without its query and user part, which may carry a
// password.
QString shown(const QString &address)
{
    return QUrl(address)
        .adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
        .toString();
}

int get(const QString &address, bool allowEmpty)
{
    QString response;
    if (!HttpClient::sendGetRequest(address, response, allowEmpty))
        return Cli::fail(QStringLiteral("%1: %2").arg(shown(address), response));
    printReply(response);
    return 0;
}

int download(const QString &address, const QString &file)
{
    QString response;
    if (!HttpClient::downloadFile(address, response, file))
        return Cli::fail(
            QStringLiteral("cannot download %1 into %2: %3").arg(shown(address), file, response));
    return 0;
}

} // namespace

int httpCommand(const QStringList &args)
{
    const bool allowEmpty = args.contains(QLatin1String("--allow-empty"));
    QStringList rest = args;
    rest.removeAll(QLatin1String("--allow-empty"));
    if (rest.size() == 2 && rest[0] == QLatin1String("get"))
        return get(rest[1], allowEmpty);
    if (rest.size() == 3 && rest[0] == QLatin1String("download") && !allowEmpty)
        return download(rest[1], rest[2]);
    return Cli::fail(
        QStringLiteral("usage: http get [--allow-empty] ADDRESS | http download ADDRESS FILE"));
}
