#pragma once

#include <httplib.h>

#include <QRegularExpression>
#include <QString>

#include <string>

// A login as a browser sends it: it opens the page with the form (formPage), then posts the
// fields with the form's token and the cookie that came beside it. The answer to the post.
inline httplib::Result postLogin(httplib::Client &client, httplib::Params fields,
                                 const std::string &formPage = "/")
{
    auto page = client.Get(formPage);
    if (!page)
        return page;
    const std::string token =
        QRegularExpression(QStringLiteral("name=\"login_csrf\" value=\"([0-9a-f]+)\""))
            .match(QString::fromStdString(page->body))
            .captured(1)
            .toStdString();
    const std::string cookie = page->get_header_value("Set-Cookie");
    fields.emplace("login_csrf", token);
    return client.Post("/login.aspx", {{"Cookie", cookie.substr(0, cookie.find(';'))}}, fields);
}
