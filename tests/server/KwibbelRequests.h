#pragma once

#include "RecordingLink.h"

#include <QString>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <string>

// Requests to kwibbel-server as the application makes them, for tests that talk to several
// servers: each names the port of the one it goes to.
namespace KwibbelRequests {

struct Account
{
    std::string name;
    std::string password;
    std::string userId;
};

// The endpoint's answer to a POST of bytes as "sendfile" with the account's credentials, or
// "no answer: ...".
inline std::string post(int port, const std::string &query, const std::string &bytes,
                        const Account &account)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    client.set_basic_auth(account.name, account.password);
    const auto result = client.Post(("/omvomonitorserver/go.aspx" + query).c_str(),
                                    httplib::MultipartFormDataItems{{"sendfile", bytes, "take.mp3",
                                                                     "application/octet-stream"}});
    return result ? result->body : "no answer: " + to_string(result.error());
}

// One part of a take: the first names the user, the last ends the take.
inline std::string part(int port, const std::string &guid, int num, bool last,
                        const std::string &bytes, const Account &account)
{
    std::string query = "?mode=upl_rec_part&filename=take.mp3&num=" + std::to_string(num);
    if (num == 0)
        query += "&UserID=" + account.userId;
    if (last)
        query += "&status=last&duration=30";
    return post(port, query + "&guid=" + guid, bytes, account);
}

// The audio of a recording link as the server on port serves it, or "no audio at ...".
inline std::string audio(int port, const std::string &link)
{
    std::int32_t id = 0, code = 0;
    EXPECT_TRUE(ExtractRecIDRecCodeFromLink(link, id, code)) << link;
    httplib::Client client("127.0.0.1", port);
    const auto address =
        client.Get("/omvomonitorserver/go.aspx?mode=getpath_rec&recid=" + std::to_string(id) +
                   "&reccode=" + std::to_string(code));
    if (!address)
        return "no address";
    // The address may name a public host: the server is asked for its path.
    const QUrl url(QString::fromStdString(address->body));
    const auto file =
        client.Get(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded)
                       .toStdString());
    return file && file->status == 200 ? file->body : "no audio at " + address->body;
}

} // namespace KwibbelRequests
