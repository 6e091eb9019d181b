#pragma once

#include "HttpConnection.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// An httplib server whose workers no client can hold by being slow to send a request, or by
// sending none. One thread waits on every open connection until a request's head is whole,
// with its body when that is a form's; only then a worker serves it, and the connection goes
// back to wait for its next request. Requests must arrive within their deadlines
// (HttpConnection); when too many connections wait, those idle after an answer are closed
// first, then the ones that have waited longest, so that a new client always gets its turn.
// httplib accepts the connections; its task queue and logger belong to this class.
class GatedHttpServer : public httplib::Server
{
public:
    GatedHttpServer();
    ~GatedHttpServer() override;

    // Binds the listening socket, port 0 to any free port; the port bound, or nothing.
    std::optional<int> bindListener(const std::string &host, int port);
    // The time a request's head may take to arrive, also the grace before its body must flow.
    void setRequestTimeout(HttpConnection::Clock::duration timeout) { mRequestTimeout = timeout; }
    // The most connections that may wait for a request at once.
    void setMaxWaiting(std::size_t count) { mMaxWaiting = count; }

    // Serves the requests of one connected socket on the calling thread until it ends, as a
    // worker serves an accepted connection, and closes it. For requests that come from
    // elsewhere than the listening socket (the fuzz target feeds its inputs through it).
    void serveConnection(int socket);

private:
    class Serving;
    using Waiting = std::vector<std::unique_ptr<HttpConnection>>;

    // Called by httplib for each accepted connection: it joins the waiting ones.
    bool process_and_close_socket(socket_t sock) override;

    void open();
    void close();
    void admit(std::unique_ptr<HttpConnection> connection);
    void handOver(std::unique_ptr<HttpConnection> connection);
    void wake();
    void waitForRequests();
    void closeExcess(Waiting &waiting) const;
    void work();
    // Serves one request; whether the connection goes on, to wait for the next one or to close.
    bool serve(HttpConnection &connection);
    HttpConnection::Timeouts timeouts() const;

    HttpConnection::Clock::duration mRequestTimeout;
    std::size_t mMaxWaiting;
    int mWakeFd;
    std::mutex mMutex;
    std::condition_variable mWorkReady;
    bool mClosing = true;
    Waiting mArrivals; // new and served connections, for the waiting thread to take up
    std::deque<std::unique_ptr<HttpConnection>> mReady; // whole requests, for the workers
    std::set<int> mServing;                             // the sockets of the requests being served
    std::vector<std::thread> mThreads;
};
