#pragma once

#include <httplib.h>

#include <QRegularExpression>
#include <QString>

#include <string>

// The value of a hidden field of a page's form, or empty.
inline std::string hiddenValue(const std::string &page, const QString &name)
{
    return QRegularExpression(QStringLiteral("name=\"%1\" value=\"([0-9a-f]+)\"").arg(name))
        .match(QString::fromStdString(page))
        .captured(1)
        .toStdString();
}

// The form token of a page of a logged-in account.
inline std::string csrfOf(const std::string &page)
{
    return hiddenValue(page, QStringLiteral("csrf"));
}

// The cookie an answer sets, as a browser sends it back.
inline httplib::Headers cookieOf(const httplib::Result &reply)
{
    const std::string cookie = reply ? reply->get_header_value("Set-Cookie") : std::string();
    return {{"Cookie", cookie.substr(0, cookie.find(';'))}};
}

// A login as a browser sends it: it opens the page with the form (formPage), then posts the
// fields with the form's token and the cookie that came beside it. The answer to the post.
inline httplib::Result postLogin(httplib::Client &client, httplib::Params fields,
                                 const std::string &formPage = "/")
{
    auto page = client.Get(formPage);
    if (!page)
        return page;
    fields.emplace("login_csrf", hiddenValue(page->body, QStringLiteral("login_csrf")));
    return client.Post("/login.aspx", cookieOf(page), fields);
}
