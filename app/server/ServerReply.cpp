/*
 * Sorts a reply body into error or answer by HttpClient's test, made before the body is moved into
 * the result.
 */
#include "ServerReply.h"

#include "HttpClient.h"

ServerReply ServerReply::fromBody(QString body)
{
    const Kind kind = HttpClient::isErrorReply(body) ? Kind::ServerError : Kind::Answer;
    return {kind, 0, std::move(body)};
}
