#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

// One client connection as httplib reads and writes it: a non-blocking socket and the bytes
// received ahead of the reader. Each request must arrive by a deadline that a trickle of bytes
// does not push back: the head within the request timeout, the body at a minimum average rate
// after that grace. Closes the socket when it goes.
class HttpConnection : public httplib::Stream
{
public:
    using Clock = std::chrono::steady_clock;

    struct Timeouts
    {
        Clock::duration idle;    // until the first byte of a request
        Clock::duration request; // until a request's head is whole; the body's grace
        Clock::duration read;    // between two reads of a body
        Clock::duration write;   // for each write of an answer
    };

    HttpConnection(int socket, const Timeouts &timeouts);
    ~HttpConnection() override;
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    enum class Arrival
    {
        Partial, // more is to come
        Request, // a request's head is whole, and its body too when it is a small one
        Closed,  // the client is gone, the head grew too large, or the closing is done
    };
    // Takes what has arrived, without waiting.
    Arrival receive();
    // A request can be served: its head is whole, and so is its body when it announces no
    // more than a form's bytes. A slow sender then holds no worker.
    bool hasRequest() const;
    // No byte of a request has come, or the connection is only closing.
    bool isIdle() const;
    // Since when it has waited for its request, and until when it may.
    Clock::time_point waitingSince() const { return mWaitingSince; }
    Clock::time_point deadline() const;

    // A worker serves the request whose head is here.
    void beginRequest();
    // The answer is sent: the next request may come.
    void awaitNext();
    // Ends the connection after an answer that left part of a request unread: the client gets
    // a moment to read the answer while what it still sends is dropped, so that the close does
    // not reset the connection under the answer.
    void beginClosing();
    int served() const { return mServed; }

    // httplib::Stream
    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return mSocket; }

private:
    // Receives into the buffer; the byte count, 0 at the end, -1 on failure or when nothing
    // has come.
    ssize_t receiveIntoBuffer();
    Clock::time_point bodyDeadline() const;

    int mSocket;
    Timeouts mTimeouts;
    std::string mBuffer;
    std::size_t mOffset = 0; // where the reader is in mBuffer
    Clock::time_point mWaitingSince;
    Clock::time_point mRequestStart;
    std::size_t mBodyBytes = 0;
    int mServed = 0;
    bool mClosing = false;
    bool mInputEnded = false; // the client has sent all it will
};
