#pragma once

#include "HttpServerRun.h"

#include <QString>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 with an ephemeral port, run on its own thread inside the
// test. Tests add their routes to server() before start(), which returns when it serves, and
// the server stops whatever state it is in when it goes; every request that arrives is kept
// for the test to inspect, before it is answered.
class TestHttpServer
{
public:
    struct Seen
    {
        std::string method;
        std::string target; // the address path and query exactly as sent
        httplib::Headers headers;
    };

    TestHttpServer();
    ~TestHttpServer();

    httplib::Server &server() { return mServer; }
    void start();

    int port() const { return mPort; }
    // "127.0.0.1:PORT", the host text the application's settings would hold.
    QString host() const;
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString &path) const;

    std::vector<Seen> seen();
    // True while the test is ending, for handlers that wait.
    bool stopping() const { return mStopping.load(); }

private:
    httplib::Server mServer;
    HttpServerRun mRun{mServer};
    int mPort = 0;
    std::thread mThread;
    std::atomic<bool> mStopping{false};
    std::mutex mSeenMutex;
    std::vector<Seen> mSeen;
};
