/*
 * Binds the port before the serving thread starts, so that host() and url() are valid once start()
 * returns, and records requests under a lock because they arrive on other threads than the test's.
 */
#include "TestHttpServer.h"

#include <stdexcept>

TestHttpServer::TestHttpServer()
{
    mServer.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        std::lock_guard lock(mSeenMutex);
        mSeen.push_back({request.method, request.target, request.headers});
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

TestHttpServer::~TestHttpServer()
{
    // Set before the stop, so that handlers polling stopping() return and the join can finish.
    // Without a successful bind there is no thread to join.
    mStopping = true;
    mRun.stop();
    if (mThread.joinable())
        mThread.join();
}

void TestHttpServer::start()
{
    mPort = mServer.bind_to_any_port("127.0.0.1");
    if (mPort <= 0)
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    mThread = std::thread([this] { mRun.run(); });
    if (!mRun.waitUntilServing(10000))
        throw std::runtime_error("the test server does not serve");
}

QString TestHttpServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(mPort);
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://") + host() + path;
}

std::vector<TestHttpServer::Seen> TestHttpServer::seen()
{
    std::lock_guard lock(mSeenMutex);
    return mSeen;
}
