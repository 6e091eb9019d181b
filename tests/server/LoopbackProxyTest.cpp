// LoopbackProxy in front of a real kwibbel-server, met by the application's own HTTP client and
// by a plain socket whose reads the test paces: it passes requests and replies unchanged, holds
// them while stalled, resets connections, switches after a number of connections, and leaves
// nothing open behind it.
#include "LoopbackProxy.h"
#include "CurlEasy.h"
#include "HttpClient.h"
#include "KwibbelServerProcess.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <limits>
#include <optional>

using testing::StartsWith;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Mode = LoopbackProxy::Mode;

namespace {

constexpr auto kPatience = 10s;

// Text of the given size whose lines tell where they stand, so a lost or repeated piece shows.
QByteArray numberedText(qsizetype size)
{
    QByteArray text(size, '\n');
    char line[16];
    for (qsizetype at = 0; at < size; at += 13) {
        std::snprintf(line, sizeof line, "%012lld", static_cast<long long>(at / 13));
        std::memcpy(text.data() + at, line, std::size_t(std::min<qsizetype>(12, size - at)));
    }
    return text;
}

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// A plain connection to a loopback port, read at the test's pace.
class Client
{
public:
    explicit Client(int port)
    {
        mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int buffer = 64 * 1024;
        ::setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (mSocket < 0 ||
            ::connect(mSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to the proxy");
    }
    ~Client() { ::close(mSocket); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool send(const QByteArray &bytes)
    {
        return ::send(mSocket, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) ==
               bytes.size();
    }

    // Reads into received until it holds at least `until` bytes, the input ends or the
    // deadline passes. The errno of a broken connection, else 0.
    int receive(QByteArray &received, qsizetype until, Clock::time_point deadline)
    {
        pollfd input{mSocket, POLLIN, 0};
        while (received.size() < until && !mEnded &&
               ::poll(&input, 1, millisecondsUntil(deadline)) == 1) {
            char buffer[65536];
            const ssize_t got = ::recv(mSocket, buffer, sizeof buffer, 0);
            if (got < 0)
                return errno;
            mEnded = got == 0;
            received.append(buffer, got);
        }
        return 0;
    }
    bool ended() const { return mEnded; }

private:
    int mSocket = -1;
    bool mEnded = false;
};

class LoopbackProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::writeFile(mServer.dataDir() + "/drivers/osu.ini", kFile);
        mServer.start();
        mProxy.emplace(mServer.port());
        // A request that stalls for longer than this fails: then the test ends, failing.
        CurlEasy::setNoProgressLimit(5s);
    }
    void TearDown() override { CurlEasy::setNoProgressLimit(60s); }

    ServerReply getFile() const
    {
        return HttpClient::get("http://" + mProxy->host() + "/drivers/osu.ini", false);
    }
    std::future<ServerReply> getFileInTheBackground() const
    {
        return std::async(std::launch::async, [this] { return getFile(); });
    }

    static void expectNetworkFailure(const ServerReply &reply)
    {
        EXPECT_EQ(reply.kind, ServerReply::Kind::Network) << reply.text;
        EXPECT_THAT(reply.text.toStdString(), StartsWith("Error: Internal error ("));
    }

    // Bigger than what the proxy holds per direction, so it must pace both sides.
    const QByteArray kFile = numberedText(600 * 1024);
    KwibbelServerProcess mServer;
    std::optional<LoopbackProxy> mProxy;
};

TEST_F(LoopbackProxyTest, PassForwardsEachRequestAndItsReplyUnchanged)
{
    EXPECT_EQ(mProxy->host(), QStringLiteral("127.0.0.1:%1").arg(mProxy->port()));
    for (int i = 1; i <= 3; ++i) {
        const ServerReply reply = getFile();
        ASSERT_TRUE(reply.ok()) << reply.text;
        EXPECT_EQ(reply.text.toUtf8(), kFile);
        EXPECT_EQ(mProxy->connections(), i);
        EXPECT_EQ(mProxy->requests(), i);
    }
}

TEST_F(LoopbackProxyTest, StallHoldsARequestUntilPassDeliversIt)
{
    mProxy->stallAfter(1);
    EXPECT_TRUE(getFile().ok());
    auto held = getFileInTheBackground();
    ASSERT_TRUE(mProxy->waitForRequests(2, kPatience));
    EXPECT_EQ(mProxy->mode(), Mode::Stall);
    EXPECT_EQ(held.wait_for(300ms), std::future_status::timeout);

    mProxy->setMode(Mode::Pass);
    const ServerReply reply = held.get();
    ASSERT_TRUE(reply.ok()) << reply.text;
    EXPECT_EQ(reply.text.toUtf8(), kFile);
}

// A request counts as whole once as much of its body has come as its Content-Length says, also
// while it is held; a test lets held requests go together once all are whole.
TEST_F(LoopbackProxyTest, ARequestIsWholeOnceItsBodyHasCome)
{
    mProxy->setMode(Mode::Stall);
    Client post(mProxy->port());
    ASSERT_TRUE(post.send("POST /drivers/osu.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "content-LENGTH: 10\r\nConnection: close\r\n\r\nfirst"));
    ASSERT_TRUE(mProxy->waitForRequests(1, kPatience));
    EXPECT_FALSE(mProxy->waitForWholeRequests(1, 300ms));
    ASSERT_TRUE(post.send("-rest"));
    EXPECT_TRUE(mProxy->waitForWholeRequests(1, kPatience));
    Client get(mProxy->port());
    ASSERT_TRUE(get.send("GET /drivers/osu.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(mProxy->waitForWholeRequests(2, kPatience));
    EXPECT_EQ(mProxy->requests(), 2);

    mProxy->setMode(Mode::Pass);
    for (Client *client : {&post, &get}) {
        QByteArray received;
        EXPECT_EQ(client->receive(received, 12, Clock::now() + kPatience), 0);
        EXPECT_THAT(received.toStdString(), StartsWith("HTTP/1.1 "));
    }
}

TEST_F(LoopbackProxyTest, StallHoldsAReplyMidwayAndPassDeliversTheRest)
{
    // Far more than the socket buffers on the way take in (the client's is small, and so are
    // the proxy's), so the reply cannot be whole while the proxy holds it.
    const QByteArray file = numberedText(4 * 1024 * 1024);
    TestEnvironment::writeFile(mServer.dataDir() + "/drivers/osu.ini", file);
    Client client(mProxy->port());
    ASSERT_TRUE(client.send("GET /drivers/osu.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Connection: close\r\n\r\n"));
    QByteArray received;
    ASSERT_EQ(client.receive(received, 1, Clock::now() + kPatience), 0);
    ASSERT_FALSE(received.isEmpty());

    mProxy->setMode(Mode::Stall);
    EXPECT_EQ(client.receive(received, file.size(), Clock::now() + 300ms), 0);
    EXPECT_LT(received.size(), file.size());
    EXPECT_FALSE(client.ended());

    mProxy->setMode(Mode::Pass);
    EXPECT_EQ(
        client.receive(received, std::numeric_limits<qsizetype>::max(), Clock::now() + kPatience),
        0);
    EXPECT_TRUE(client.ended());
    const auto headEnd = received.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    EXPECT_TRUE(received.mid(headEnd + 4) == file) << "the reply's body differs";
}

TEST_F(LoopbackProxyTest, ResetFailsNewOpenAndHeldConnectionsAtOnce)
{
    Client open(mProxy->port());
    ASSERT_TRUE(mProxy->waitForConnections(1, kPatience));
    mProxy->setMode(Mode::Stall);
    auto held = getFileInTheBackground();
    ASSERT_TRUE(mProxy->waitForRequests(1, kPatience));

    const auto start = Clock::now();
    mProxy->setMode(Mode::Reset);
    QByteArray received;
    EXPECT_EQ(open.receive(received, 1, Clock::now() + kPatience), ECONNRESET);
    expectNetworkFailure(held.get());
    expectNetworkFailure(getFile());
    // Well before the no-progress limit, which would end them too.
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_EQ(mProxy->connections(), 3);
}

TEST_F(LoopbackProxyTest, ResetAfterLetsTheNextConnectionsThroughOnly)
{
    struct Case
    {
        int before; // requests before resetAfter()
        int after;
        int passing; // requests that get the reply, of four
    };
    for (const Case c : {Case{0, 0, 0}, Case{0, 2, 2}, Case{1, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << ", after " << c.after);
        mProxy.reset();
        mProxy.emplace(mServer.port());
        for (int i = 0; i < c.before; ++i)
            EXPECT_TRUE(getFile().ok());
        mProxy->resetAfter(c.after);
        for (int i = c.before; i < 4; ++i) {
            const ServerReply reply = getFile();
            if (i < c.passing)
                EXPECT_TRUE(reply.ok()) << "request " << i << ": " << reply.text;
            else
                expectNetworkFailure(reply);
        }
        EXPECT_EQ(mProxy->mode(), Mode::Reset);
        EXPECT_EQ(mProxy->connections(), 4);
    }
}

TEST_F(LoopbackProxyTest, LeavesNoSocketOrThreadBehind)
{
    const auto count = [](const char *folder) {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    };
    mProxy.reset();
    const auto files = count("/proc/self/fd");
    const auto threads = count("/proc/self/task");
    {
        LoopbackProxy proxy(mServer.port());
        Client passing(proxy.port());
        ASSERT_TRUE(proxy.waitForConnections(1, kPatience));
        proxy.setMode(Mode::Stall);
        Client stalled(proxy.port());
        ASSERT_TRUE(stalled.send("GET / HTTP/1.1\r\n"));
        ASSERT_TRUE(proxy.waitForRequests(1, kPatience));
    }
    EXPECT_EQ(count("/proc/self/fd"), files);
    EXPECT_EQ(count("/proc/self/task"), threads);
}

} // namespace
