// kwibbel-server's handling of clients' TCP connections: in process, and as its own process
// driven over loopback with raw sockets, for bytes that no HTTP client would send. Addresses of
// 127.0.0.0/8 other than 127.0.0.1 stand for other clients.
#include "KwibbelServer.h"
#include "KwibbelServerProcess.h"
#include "RawConnection.h"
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

// What the server sent on a connection, and whether it closed it.
struct Reply
{
    QByteArray bytes;
    bool closed = false;

    int status() const { return bytes.startsWith("HTTP/1.") ? bytes.mid(9, 3).toInt() : 0; }
    // How many answers it holds: more than one to one request means that the server found a
    // second request in what was sent as one.
    qsizetype answers() const { return bytes.count("\r\nContent-Length: "); }
};

// A request that no one can find fault with, on a connection of its own.
QByteArray plainRequest()
{
    return "GET /static/kwibbel.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

class KwibbelConnectionTest : public testing::Test
{
protected:
    // Sends the bytes, and reads until the server closes the connection, for at most 10 s.
    static Reply exchange(RawConnection &connection, const QByteArray &request)
    {
        EXPECT_TRUE(connection.isOpen());
        connection.send(request);
        Reply reply;
        reply.bytes = connection.receiveAll(10000);
        // After its end a socket reads as closed at once; still open, it has nothing to read.
        reply.closed = connection.closedByServer(0);
        return reply;
    }
    Reply exchange(const QByteArray &request, const char *from = "127.0.0.1")
    {
        RawConnection connection(mServer.port(), from);
        return exchange(connection, request);
    }

    KwibbelServerProcess mServer;
};

} // namespace

TEST_F(KwibbelConnectionTest, AnswersAreNotHeldBackForTheClientsAcknowledgement)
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

TEST_F(KwibbelConnectionTest, AHeadThatFramesItsBodyInMoreWaysThanOneIsRefusedAndClosed)
{
    mServer.start();
    // Each would be read otherwise by a proxy in front; what follows the head could be a
    // request of its own (a plain one here, which must not be answered).
    const QByteArray hidden = plainRequest();
    const struct
    {
        const char *name;
        QByteArray request;
    } cases[] = {
        {"a length and chunked coding",
         "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
             hidden},
        {"two lengths", "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 0\r\nContent-Length: " +
                            QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden},
        {"a blank before a header's colon",
         "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Transfer-Encoding : chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" +
             hidden},
        {"a tab before a header's colon",
         "GET /static/kwibbel.css HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding\t: chunked\r\n"
         "\r\n0\r\n\r\n" +
             hidden},
        {"a folded Transfer-Encoding",
         "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Transfer-Encoding:\r\n chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" +
             hidden},
        {"HTTP/1.1 without Host", "GET /static/kwibbel.css HTTP/1.1\r\n\r\n" + hidden},
        {"two Hosts",
         "GET /static/kwibbel.css HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: example.org\r\n\r\n" +
             hidden},
        {"a coding other than chunked",
         "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip, chunked\r\n"
         "\r\n0\r\n\r\n" +
             hidden},
        {"two codings",
         "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
         "Transfer-Encoding: identity\r\n\r\n0\r\n\r\n" +
             hidden},
        {"chunked coding in HTTP/1.0",
         "POST /login.aspx HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden},
        // A body where the method has none is refused from the head, before it is read.
        {"a GET with a length", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Length: 1000000000\r\n\r\n"},
        {"a GET with chunks",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n"},
        {"a HEAD with a length", "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Length: 1000000000\r\n\r\n"},
    };
    for (const auto &request : cases) {
        SCOPED_TRACE(request.name);
        const Reply reply = exchange(request.request);
        EXPECT_EQ(reply.status(), 400) << reply.bytes.left(300).toStdString();
        EXPECT_EQ(reply.answers(), 1) << reply.bytes.left(300).toStdString();
        EXPECT_TRUE(reply.closed);
        // A request framed one way only is answered as ever.
        const Reply plain = exchange(plainRequest());
        EXPECT_EQ(plain.status(), 200);
    }
    // Framed one way only, a body of length 0 for a GET is none.
    EXPECT_EQ(
        exchange("GET /static/kwibbel.css HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                 "Connection: close\r\n\r\n")
            .status(),
        200);
}
