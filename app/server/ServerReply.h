#pragma once

#include <QString>

// What a request to the sharing server came to: the server's answer, its error text, or why no
// answer came. Code decides by the kind; the text is what the user is shown, unchanged.
struct ServerReply
{
    enum class Kind
    {
        Answer,      // the server answered; text is its reply
        ServerError, // the server answered with an error text ("Error: …")
        Network,     // no answer: the connection failed, was reset or stalled
        HttpStatus,  // the server refused the request with an HTTP status (httpStatus)
        Cancelled,   // the user (or the program) ended the transfer
        Local,       // a failure on this computer: a file, the HTTP library
    };

    Kind kind = Kind::Local;
    long httpStatus = 0;
    QString text;

    bool ok() const { return kind == Kind::Answer; }
    // A failure worth another try: the same request may go through later.
    bool isNetworkFailure() const { return kind == Kind::Network; }

    // The server's reply body: an error text when it reads as one, else an answer.
    static ServerReply fromBody(QString body);
    static ServerReply failure(Kind kind, QString text, long httpStatus = 0)
    {
        return {kind, httpStatus, std::move(text)};
    }
};
