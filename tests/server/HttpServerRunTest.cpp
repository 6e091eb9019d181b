// The accept loop of a bound server ends on stop() in every state it can be in.
#include "HttpServerRun.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace std::chrono_literals;

class HttpServerRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mPort = mServer.bind_to_any_port("127.0.0.1");
        ASSERT_GT(mPort, 0);
        mServer.Get("/", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("up", "text/plain");
        });
    }

    // run() on a thread of its own; the future is ready when run() has returned.
    std::future<void> runOnThread()
    {
        return std::async(std::launch::async, [this] { mRun.run(); });
    }

    httplib::Server mServer;
    HttpServerRun mRun{mServer};
    int mPort = 0;
};

TEST_F(HttpServerRunTest, StopBeforeRunEndsTheRunAtOnce)
{
    mRun.stop();
    auto running = runOnThread();
    EXPECT_EQ(running.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(mRun.waitUntilServing(0));
}

TEST_F(HttpServerRunTest, ServesUntilStoppedAndStopsAgainAfterTheEnd)
{
    auto running = runOnThread();
    ASSERT_TRUE(mRun.waitUntilServing(10000));
    httplib::Client client("127.0.0.1", mPort);
    const auto reply = client.Get("/");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "up");

    mRun.stop();
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    auto secondStop = std::async(std::launch::async, [this] { mRun.stop(); });
    EXPECT_EQ(secondStop.wait_for(10s), std::future_status::ready);
}

// The race behind a test run that hung: a stop from another thread while run() only starts.
TEST(HttpServerRunRaceTest, StopRacingTheStartEndsTheRun)
{
    for (int round = 0; round < 200; ++round) {
        httplib::Server server;
        ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
        HttpServerRun run(server);
        auto running = std::async(std::launch::async, [&] { run.run(); });
        run.stop();
        ASSERT_EQ(running.wait_for(10s), std::future_status::ready) << "round " << round;
    }
}

} // namespace
