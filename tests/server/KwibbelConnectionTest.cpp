// kwibbel-server's handling of clients' TCP connections: in process, and as its own process
// driven over loopback with raw sockets, for bytes that no HTTP client would send. Addresses of
// 127.0.0.0/8 other than 127.0.0.1 stand for other clients.
#include "KwibbelServer.h"
#include "KwibbelServerProcess.h"
#include "MhdHttpServer.h"
#include "RawConnection.h"
#include "SqliteStore.h"
#include "TestEnvironment.h"

#include <QTest>

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testing::HasSubstr;
using testing::StartsWith;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

// The client an address counts for, from its text.
std::string clientOf(const char *text)
{
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET, text, &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return MhdHttpServer::clientOf(reinterpret_cast<const sockaddr *>(&v4));
    }
    EXPECT_EQ(::inet_pton(AF_INET6, text, &v6.sin6_addr), 1) << text;
    v6.sin6_family = AF_INET6;
    return MhdHttpServer::clientOf(reinterpret_cast<const sockaddr *>(&v6));
}

constexpr const char *kPassword = "a password";
constexpr const char *kBoundary = "kwibbelConnectionBoundary";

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

// A login form's head announcing length bytes of body.
QByteArray formHead(int length)
{
    return "POST /login.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n";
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

    // How long a plain request of a new client takes to be answered (200), at most 5 s.
    Clock::duration answerTime(const char *from = "127.0.0.1")
    {
        const auto start = Clock::now();
        RawConnection connection(mServer.port(), from);
        connection.send(plainRequest());
        const QByteArray answer = connection.receiveAll(5000);
        const auto elapsed = Clock::now() - start;
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.left(200).toStdString();
        return elapsed;
    }

    // The head of a whole upload of alice's, announcing length bytes of body; with
    // expectContinue, one that waits for the server's go-ahead.
    QByteArray uploadHead(qsizetype length, bool expectContinue = false) const
    {
        return "POST /omvomonitorserver/go.aspx?mode=upl_rec&duration=3&userid=" +
               mUserId.toLatin1() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
               "Content-Type: multipart/form-data; boundary=" +
               kBoundary + "\r\nAuthorization: Basic " +
               QByteArray("alice:" + QByteArray(kPassword)).toBase64() +
               "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" +
               (expectContinue ? "Expect: 100-continue\r\n" : "") + "\r\n";
    }
    // An upload's body with the bytes as its one file.
    static QByteArray uploadBody(const QByteArray &file)
    {
        return QByteArray("--") + kBoundary +
               "\r\nContent-Disposition: form-data; name=\"sendfile\"; filename=\"a.mp3\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n" +
               file + "\r\n--" + kBoundary + "--\r\n";
    }

    // Connections from the addresses in turn, each sending start.
    std::vector<std::unique_ptr<RawConnection>>
    openConnections(int count, const QList<QByteArray> &from, const QByteArray &start)
    {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < count; ++i) {
            connections.push_back(
                std::make_unique<RawConnection>(mServer.port(), from[i % from.size()].constData()));
            EXPECT_TRUE(connections.back()->isOpen());
            connections.back()->send(start);
        }
        return connections;
    }

    static int closedCount(const std::vector<std::unique_ptr<RawConnection>> &connections)
    {
        int closed = 0;
        for (const auto &connection : connections)
            closed += connection->closedByServer(0) ? 1 : 0;
        return closed;
    }

    KwibbelServerProcess mServer;
    QString mUserId;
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

TEST_F(KwibbelConnectionTest, ConnectionsCountForTheirClientAnIPv4AddressOrAnIPv6Network)
{
    const struct
    {
        const char *address;
        const char *other;
        bool sameClient;
    } cases[] = {
        {"127.0.0.2", "127.0.0.2", true},
        {"127.0.0.2", "127.0.0.3", false},
        // An IPv4 client on a socket of both kinds.
        {"::ffff:127.0.0.2", "127.0.0.2", true},
        {"::ffff:127.0.0.2", "::ffff:127.0.0.3", false},
        // A subscriber is given a /64 and picks addresses in it at will.
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:fffe", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        // Four bytes of one kind are not eight of the other.
        {"32.1.13.184", "2001:db8::1", false},
    };
    for (const auto &pair : cases) {
        SCOPED_TRACE(std::string(pair.address) + " and " + pair.other);
        EXPECT_FALSE(clientOf(pair.address).empty());
        EXPECT_EQ(clientOf(pair.address) == clientOf(pair.other), pair.sameClient);
    }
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

TEST_F(KwibbelConnectionTest, NewClientsGetInWhenSlowBodiesFillTheServer)
{
    mUserId = mServer.addUser("alice", kPassword);
    // Room for ten waiting connections: a hundred strangers from four addresses, each within
    // its address's share, fill it many times over.
    mServer.start({"--max-connections", "10"});
    const QList<QByteArray> strangers = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    // A body that would get each some twenty seconds of credit.
    const QByteArray early(20000, 'a');
    const struct
    {
        const char *name;
        QByteArray start;
        bool held; // whether the newest of them are held, or all refused
    } cases[] = {
        {"GETs with long bodies",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000\r\n\r\n" + early, false},
        {"login forms", formHead(60000) + "name=" + early, true},
    };
    for (const auto &flood : cases) {
        SCOPED_TRACE(flood.name);
        // An account's upload under way, begun before they came: its head taken and its
        // credentials found right, as the server's go-ahead for its body says.
        const QByteArray body = uploadBody(QByteArray(100000, 'u'));
        RawConnection upload(mServer.port(), "127.0.0.6");
        upload.send(uploadHead(body.size(), true));
        ASSERT_THAT(upload.receiveUntil("\r\n\r\n", 10000).toStdString(),
                    StartsWith("HTTP/1.1 100 Continue"));
        upload.send(body.left(50000));

        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int round = 0; round < 4; ++round) {
            auto more = openConnections(25, strangers, flood.start);
            std::move(more.begin(), more.end(), std::back_inserter(slow));
            EXPECT_LT(answerTime(), 1s) << "a new client after " << slow.size();
        }
        if (flood.held) {
            for (std::size_t i = slow.size() - 5; i < slow.size(); ++i)
                EXPECT_FALSE(slow[i]->closedByServer(0)) << "the newest are held";
        } else {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return closedCount(slow) == int(slow.size()); }, 10000));
        }

        // The account's upload was not among those that made room.
        upload.send(body.mid(50000));
        const QByteArray answer = upload.receiveAll(20000);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.left(200).toStdString();
        EXPECT_THAT(answer.toStdString(), HasSubstr("/rec.aspx?id="));
    }
}

TEST_F(KwibbelConnectionTest, ABodyEndsByItsTimeLimitHoweverMuchOfItCameEarly)
{
    mUserId = mServer.addUser("alice", kPassword);
    mServer.start({"--body-timeout", "2"});
    // Each sends enough at once to be owed far more time at 1 KiB/s, then trickles.
    const QByteArray upload = uploadBody(QByteArray(2000000, 'u'));
    const struct
    {
        const char *name;
        QByteArray start;
    } cases[] = {
        {"a login form", formHead(60000) + "name=" + QByteArray(50000, 'n')},
        {"an account's upload", uploadHead(upload.size()) + upload.left(1000000)},
    };
    for (const auto &request : cases) {
        SCOPED_TRACE(request.name);
        RawConnection connection(mServer.port());
        const auto start = Clock::now();
        connection.send(request.start);
        bool closed = false;
        // A byte every tenth of a second, for at most eight seconds.
        for (int i = 0; i < 80 && !closed; ++i) {
            connection.send("a");
            closed = connection.closedByServer(100);
            if (Clock::now() - start < 1500ms) {
                EXPECT_FALSE(closed) << "closed before its time";
            }
        }
        EXPECT_TRUE(closed);
        EXPECT_LT(Clock::now() - start, 5s);
    }
}

TEST_F(KwibbelConnectionTest, OneClientCannotTakeTheRoomOfOthers)
{
    mServer.start({"--max-connections", "20", "--max-connections-per-address", "8"});
    const QByteArray halfHead = "GET /static/kwibbel.css HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Another client's requests under way, then one client's many.
    const auto others = openConnections(6, {"127.0.0.3"}, halfHead);
    const auto many = openConnections(30, {"127.0.0.2"}, halfHead);
    // It keeps its share; the rest are closed at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedCount(many) == 22; }, 5000))
        << closedCount(many) << " closed";
    EXPECT_LT(answerTime("127.0.0.4"), 1s);
    EXPECT_EQ(closedCount(many), 22);
    EXPECT_EQ(closedCount(others), 0) << "the other client's connections are held";
}
