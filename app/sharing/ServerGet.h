#pragma once

#include <QString>

#include <functional>

class QObject;
class WaitPanel;

// A GET request to the sharing server behind the wait panel, as the Recordings page's server
// operations make them (the removal, the title, a download's address).
namespace ServerGet {

struct Outcome
{
    // Whether the user let it run to its end.
    bool finished = false;
    bool ok = false;
    // The server's reply, or why there is none.
    QString reply;
};

struct Request
{
    QString address;
    // An empty reply counts as an answer (a title may be empty).
    bool allowEmpty = false;
    // Sent only to the account's own server.
    QString user = {};
    QString password = {};
};

// `then` runs on the caller's thread once the request has ended, unless `context` went first.
void start(WaitPanel &panel, const QString &text, Request request, QObject *context,
           std::function<void(const Outcome &outcome)> then);

} // namespace ServerGet
