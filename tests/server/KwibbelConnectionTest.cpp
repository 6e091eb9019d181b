// kwibbel-server's own handling of a client's TCP connection, in process.
#include "KwibbelServer.h"
#include "SqliteStore.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Both ends of a TCP connection on loopback: the client's and the server's.
struct TcpPair
{
    int client = -1;
    int server = -1;

    TcpPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        ::close(listener);
    }
    ~TcpPair()
    {
        if (client >= 0)
            ::close(client);
    }
};

} // namespace

TEST(KwibbelConnectionTest, AnswersAreNotHeldBackForTheClientsAcknowledgement)
{
    const std::filesystem::path folder =
        TestEnvironment::makeFolder(QStringLiteral("data")).toStdString();
    SqliteStore store(folder, {});
    KwibbelServer server(store, {});
    TcpPair pair;
    ASSERT_GE(pair.server, 0);
    std::thread serving([&] { server.serveConnection(pair.server); });

    const std::string request = "GET /static/kwibbel.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::write(pair.client, request.data(), request.size()), ssize_t(request.size()));
    char answer[512];
    ASSERT_GT(::read(pair.client, answer, sizeof answer), 0);
    // The connection is kept for the next request, its socket still the server's.
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    EXPECT_EQ(::getsockopt(pair.server, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);

    ::shutdown(pair.client, SHUT_WR);
    serving.join();
}
