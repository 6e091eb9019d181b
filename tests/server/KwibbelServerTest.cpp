// kwibbel-server tested through the application's own client: login, whole uploads, takes in
// parts, titles, downloads, removal, the account pages and the server's defences. Uploads go
// through cpp-httplib's client, which sends the owner's user name and password as the
// application does (HTTP Basic).
#include "HttpClient.h"
#include "KwibbelServerProcess.h"
#include "LoginForm.h"
#include "ProgramRun.h"
#include "QStringPrinter.h"
#include "RawConnection.h"
#include "RecordingLink.h"
#include "TestEnvironment.h"
#include "TestMp3.h"
#include "UserIdCodes.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <gmock/gmock.h>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using testing::AnyOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The size is also the seed: the same size gives the same bytes on each call and in each run, so a
// failure can be repeated. Buffers that have to differ need different sizes, which is why some
// tests use pairs such as 65536 and 65535.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// A server's answer read off a raw connection.
struct RawReply
{
    int status = 0;
    std::string head;
    std::string body;
};

RawReply parseReply(const QByteArray &bytes)
{
    RawReply reply;
    reply.status = bytes.mid(9, 3).toInt();
    const auto headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd >= 0) {
        reply.head = bytes.left(headEnd + 2).toStdString();
        reply.body = bytes.mid(headEnd + 4).toStdString();
    }
    return reply;
}

// The same text has to stand in the Content-Type header and in the body, so both are built from
// this constant.
constexpr const char *kBoundary = "kwibbelTestBoundary";

// A multipart body with one "sendfile" part, as the application sends it; without the closing
// boundary when closed is false.
QByteArray multipart(const QByteArray &file, bool closed = true)
{
    // The line break after the file belongs to the boundary that follows, not to the file, so a
    // stored upload must equal the file without it.
    QByteArray body =
        QByteArray("--") + kBoundary +
        "\r\nContent-Disposition: form-data; name=\"sendfile\"; filename=\"a.mp3\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        file + "\r\n";
    if (closed)
        body += QByteArray("--") + kBoundary + "--\r\n";
    return body;
}

QByteArray chunk(const QByteArray &data)
{
    // The size is written in hex: 5000 bytes are announced as 1388. The closing chunk of size 0 is
    // left to the caller, so that a test can leave it out; empty data would itself read as that
    // closing chunk.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// The head of a request; its own headers end it.
QByteArray requestHead(const QByteArray &method, const QByteArray &target,
                       const QByteArray &headers)
{
    // Whatever is passed as headers must end each line with its own line break, as the blank line
    // is added right behind it. "Connection: close" has the server end the connection after its
    // answer, which marks the end of what there is to read.
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           headers + "\r\n";
}

// An account of the test's server.
struct Account
{
    // The name and password go into the Authorization header and the user id into the query, so a
    // test can pair the credentials of one account with the id of another.
    std::string name;
    std::string password;
    QString userId;
};

QByteArray authorization(const std::string &name, const std::string &password)
{
    // httplib returns the header as a pair of name and value; a raw request needs it as a finished
    // line.
    const auto header = httplib::make_basic_authentication_header(name, password);
    return QByteArray::fromStdString(header.first + ": " + header.second + "\r\n");
}

// The characters &, =, +, #, % and the space all have a meaning in queries or forms. A place that
// forgets to encode them, or decodes "%20" twice, gets another password and the login fails.
constexpr const char *kPassword = "p&ss=w+rd #%20";

// An upload's head with the credentials of the test's first account, "alice".
QByteArray uploadHead(const QByteArray &target, const QByteArray &headers)
{
    return requestHead("POST", target,
                       "Content-Type: multipart/form-data; boundary=" + QByteArray(kBoundary) +
                           "\r\n" + authorization("alice", kPassword) + headers);
}

QByteArray lengthHeader(const QByteArray &body)
{
    // Counts the bytes as they are sent, so for a compressed body it has to be given the
    // compressed form.
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
}

// zlib's deflate: "deflate" as HTTP means it, or gzip.
QByteArray compressed(const QByteArray &data, bool gzip)
{
    z_stream stream{};
    // A window of 15 bits gives the zlib wrapper, and 16 added to it, 31, gives the gzip wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() needs the initialised stream. It gives the largest size the result can have,
    // so the single call with Z_FINISH below can write everything; the buffer is cut to the real
    // length afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class KwibbelServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The account is added while the server is not yet running, and the id the program prints
        // is kept for the queries.
        mUserId = mServer.addUser("alice", kPassword);
        mAlice = {"alice", kPassword, mUserId};
    }

    // Returns the response even after a failure, because it then holds the error text that tests
    // compare. With allowEmpty an empty reply counts as a success, as needed for the title of a
    // recording that has none.
    QString get(const QString &query, bool allowEmpty, bool *ok = nullptr)
    {
        QString response;
        const bool success =
            HttpClient::sendGetRequest(mServer.endpoint() + query, response, allowEmpty);
        if (ok)
            *ok = success;
        return response;
    }

    // A multipart POST of bytes as "sendfile" to the endpoint with query, with the account's
    // credentials when there is one: the reply's body, or the failure.
    QString postFile(const std::string &query, const QByteArray &bytes, const Account *account)
    {
        httplib::Client client("127.0.0.1", mServer.port());
        client.set_read_timeout(30);
        // Without an account no Authorization header is sent at all, which is not the same as
        // sending a wrong one.
        if (account)
            client.set_basic_auth(account->name.c_str(), account->password.c_str());
        const httplib::MultipartFormDataItems items = {
            {"sendfile", bytes.toStdString(), "take.mp3", "application/octet-stream"}};
        const auto result = client.Post(("/omvomonitorserver/go.aspx" + query).c_str(), items);
        // A missing answer comes back as text too, so the cause appears in the message of the
        // comparison that fails.
        if (!result)
            return QStringLiteral("no answer: ") +
                   QString::fromStdString(to_string(result.error()));
        return QString::fromStdString(result->body);
    }

    QString uploadWhole(const QByteArray &bytes, const QString &userId)
    {
        return uploadWhole(bytes, userId, &mAlice);
    }
    // A null account means no credentials here, whereas uploadPart() takes null for Alice.
    QString uploadWhole(const QByteArray &bytes, const QString &userId, const Account *account)
    {
        return postFile("?mode=upl_rec&userid=" + userId.toStdString() + "&duration=12", bytes,
                        account);
    }

    // One part of a take with the queries the application sends: the first one names the user,
    // and each carries the account's credentials.
    QString uploadPart(const QString &guid, int num, bool last, const QByteArray &bytes,
                       const Account *account = nullptr)
    {
        if (!account)
            account = &mAlice;
        // Number 0 alone carries the user id, and later parts are tied to the take by the guid.
        // The part with last set adds the status and the duration, and its reply is the
        // recording's link instead of "OK".
        std::string query = "?mode=upl_rec_part";
        if (num == 0)
            query += "&UserID=" + account->userId.toStdString();
        query += "&filename=take.mp3&num=" + std::to_string(num);
        if (last)
            query += "&status=last&duration=30";
        query += "&guid=" + guid.toStdString();
        return postFile(query, bytes, account);
    }

    // "del_rec" for the recording of record ("recid=..&reccode=.."), with the owner's
    // credentials: the reply.
    QString removeRecording(const QString &record)
    {
        // The removal is a plain GET, so the credentials are all that tells the owner's request
        // from that of somebody who knows the link.
        httplib::Client client("127.0.0.1", mServer.port());
        client.set_basic_auth(mAlice.name.c_str(), mAlice.password.c_str());
        const auto result =
            client.Get(("/omvomonitorserver/go.aspx?mode=del_rec&" + record.toStdString()).c_str());
        return result ? QString::fromStdString(result->body) : QStringLiteral("no answer");
    }

    // "recid=..&reccode=.." for a recording link, read by the client's own parser.
    static QString recordQuery(const QString &link)
    {
        const QByteArray bytes = link.toUtf8();
        std::int32_t id = 0, code = 0;
        // A link that cannot be read fails the test without ending it, and the query is then made
        // with whatever the two numbers hold. An ASSERT is not possible in a function that returns
        // a value.
        EXPECT_TRUE(ExtractRecIDRecCodeFromLink(bytes.toStdString(), id, code)) << bytes.data();
        return QStringLiteral("recid=%1&reccode=%2").arg(id).arg(code);
    }

    // The audio of a recording link, fetched as the application does: its address asked of
    // the endpoint, then downloaded. Empty with a failure.
    QByteArray downloaded(const QString &link)
    {
        QString address;
        if (!HttpClient::sendGetRequest(
                mServer.endpoint() + "?mode=getpath_rec&" + recordQuery(link), address, false)) {
            ADD_FAILURE() << "no address for " << link.toStdString() << ": "
                          << address.toStdString();
            return {};
        }
        // The same file is the target of each download in a test. That is why a failed download
        // returns early with nothing: reading the file then could give the bytes of the one
        // before.
        const QString target = TestEnvironment::root() + "/downloaded.mp3";
        QString response;
        if (!HttpClient::downloadFile(address, response, target)) {
            ADD_FAILURE() << "no download of " << address.toStdString() << ": "
                          << response.toStdString();
            return {};
        }
        return TestEnvironment::readFile(target);
    }

    // The files of the recordings' audio in the data folder, by name.
    QStringList audioFiles() const
    {
        return QDir(mServer.dataDir() + "/audio").entryList({"*.mp3"}, QDir::Files);
    }

    // The audio the server keeps for recordings and takes, and for uploads on their way.
    QList<QByteArray> storedAudio() const
    {
        const KwibbelServerProcess::Stored stored = mServer.stored();
        // Uploads on their way are counted with the finished audio, so a test that expects nothing
        // to be stored also notices a temporary file left behind by a refused upload.
        QList<QByteArray> audio = stored.recordings + stored.takes;
        for (const QString &name : stored.incoming)
            audio << TestEnvironment::readFile(mServer.dataDir() + "/incoming/" + name);
        return audio;
    }

    // Sends the request as it is, says that nothing more comes unless keepSending, and reads
    // the answer.
    RawReply rawRequest(const QByteArray &request, const char *from = "127.0.0.1",
                        bool keepSending = false)
    {
        RawConnection connection(mServer.port(), from);
        EXPECT_TRUE(connection.isOpen());
        connection.send(request);
        if (!keepSending)
            connection.finishSending();
        return parseReply(connection.receiveAll(20000));
    }

    // A login through the endpoint from a loopback address that stands for a client.
    std::string loginFrom(const char *address, const QString &name, const QString &password)
    {
        const QByteArray query = "mode=get_user&login=" + HttpClient::queryValue(name).toUtf8() +
                                 "&password=" + HttpClient::queryValue(password).toUtf8();
        // As HTTP clients do, its side stays open until the answer: libmicrohttpd ends a
        // connection once it reads the client's end, and a login reads it while it waits for its
        // password check.
        return rawRequest(requestHead("GET", "/omvomonitorserver/go.aspx?" + query, ""), address,
                          true)
            .body;
    }

    // Opens connections that send nothing.
    std::vector<std::unique_ptr<RawConnection>> openConnections(int count)
    {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < count; ++i) {
            connections.push_back(std::make_unique<RawConnection>(mServer.port()));
            // Without this check, a test of many held connections could pass with fewer than it
            // asked for.
            EXPECT_TRUE(connections.back()->isOpen());
        }
        return connections;
    }

    // How long a plain request takes to be answered, on a connection of its own.
    Clock::duration answerTime()
    {
        // The new client makes the measured time include the server's accepting of a connection,
        // not just its answer on one already open. The timeouts of five seconds bound the wait; a
        // server that is held up then fails the callers' limit of one second.
        const auto start = Clock::now();
        httplib::Client client("127.0.0.1", mServer.port());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        const auto result = client.Get("/omvomonitorserver/go.aspx?mode=none");
        // Taken before the check, so the comparison is not part of the time.
        const auto elapsed = Clock::now() - start;
        EXPECT_EQ(result ? result->body : std::string(), "Error: Unknown request.");
        return elapsed;
    }

    QByteArray uploadTarget(const QByteArray &mode) const
    {
        // A new guid at each call makes each upload in parts the start of a take of its own, so
        // the cases in a table do not meet each other's takes.
        const QByteArray guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
        if (mode == "upl_rec")
            return "/omvomonitorserver/go.aspx?mode=upl_rec&duration=3&userid=" +
                   mUserId.toLatin1();
        return "/omvomonitorserver/go.aspx?mode=upl_rec_part&num=0&UserID=" + mUserId.toLatin1() +
               "&guid=" + guid;
    }

    // Declared first, so it is built before the other members; its destructor stops the server
    // even when a test ends early through an ASSERT.
    KwibbelServerProcess mServer;
    QString mUserId;
    Account mAlice;
};

TEST_F(KwibbelServerTest, LoginAnswersTheUserIdOrAnError)
{
    mServer.start();
    // An empty reply is not allowed here: a server that answered a login with nothing would count
    // as a failure.
    const auto login = [this](const QString &name, const QString &password, bool *ok) {
        return get(QStringLiteral("?mode=get_user&login=%1&password=%2")
                       .arg(HttpClient::queryValue(name), HttpClient::queryValue(password)),
                   false, ok);
    };
    bool ok = false;
    EXPECT_EQ(login("alice", kPassword, &ok), mUserId);
    EXPECT_TRUE(ok);
    // A password cut off before its "=", an empty one, and an unknown name with a password that is
    // right for somebody else. The first would pass if the query were split in the wrong place.
    for (const auto &[name, password] :
         {std::pair{"alice", "p&ss"}, {"alice", ""}, {"mallory", kPassword}}) {
        EXPECT_THAT(login(name, password, &ok).toStdString(), StartsWith("Error"));
        EXPECT_FALSE(ok);
    }
}

TEST_F(KwibbelServerTest, ALoginTakesAsLongForAnUnknownNameAsForAKnownOne)
{
    // Three wrong logins for each name come from one address. The high failure limit and the delay
    // of 0 keep the server's slowing down out of the measured times.
    mServer.start({"--login-failures", "1000", "--login-delay", "0"});
    const auto loginTime = [this](const char *name) {
        const auto start = Clock::now();
        EXPECT_THAT(get(QStringLiteral("?mode=get_user&login=%1&password=wrong").arg(name), false)
                        .toStdString(),
                    StartsWith("Error"));
        return Clock::now() - start;
    };
    // The shortest of a few tries: a busy machine only makes a try longer.
    auto known = Clock::duration::max();
    auto unknown = Clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        // The two names take turns, so a load on the machine that comes and goes does not fall on
        // one of them alone.
        known = std::min(known, loginTime("alice"));
        unknown = std::min(unknown, loginTime("nobody"));
    }
    // Without a password hash, an unknown name is answered in about a millisecond.
    EXPECT_GT(unknown, known / 2);
}

TEST_F(KwibbelServerTest, RepeatedWrongLoginsAreSlowedDownThenRefusedForAWhile)
{
    const QString bobId = mServer.addUser("bob", "bobs password");
    // Three failures pass; after the third a try waits 3 s, after the fourth 6 s: long enough
    // that a busy machine still makes each refusal below in time.
    mServer.start({"--login-failures", "4", "--login-delay", "3", "--login-lockout", "6"});
    const std::string wrong = "Error: Wrong user name or password.";
    const auto refused = StartsWith("Error: Too many failed logins.");
    // Tries until the answer is no refusal, at most ten seconds; the answer and when it came.
    const auto whenNotRefused = [](const std::function<std::string()> &attempt) {
        std::string answer = attempt();
        for (int i = 0; i < 100 && answer.starts_with("Error: Too many"); ++i) {
            std::this_thread::sleep_for(100ms);
            answer = attempt();
        }
        return std::pair{answer, Clock::now()};
    };

    // One account from one address. The waits count from a failure's answer; each refusal
    // below comes right after one, long before its wait is over.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loginFrom("127.0.0.2", "alice", "wrong"), wrong);
    const auto third = Clock::now();
    EXPECT_THAT(loginFrom("127.0.0.2", "alice", kPassword), refused) << "even the right password";
    EXPECT_EQ(loginFrom("127.0.0.3", "alice", kPassword), mUserId.toStdString())
        << "another address";

    auto [answer, fourth] =
        whenNotRefused([&] { return loginFrom("127.0.0.2", "alice", "wrong"); });
    EXPECT_EQ(answer, wrong);
    EXPECT_GE(fourth - third, 2900ms) << "slowed down";
    EXPECT_THAT(loginFrom("127.0.0.2", "alice", kPassword), refused);
    const auto [good, at] =
        whenNotRefused([&] { return loginFrom("127.0.0.2", "alice", kPassword); });
    EXPECT_EQ(good, mUserId.toStdString());
    EXPECT_GE(at - fourth, 5900ms) << "refused for a while";
    EXPECT_EQ(loginFrom("127.0.0.2", "alice", "wrong"), wrong) << "a good login starts afresh";

    // Guesses from many addresses never hold up the owner at one that has not failed.
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(loginFrom(("127.0.0." + std::to_string(i)).c_str(), "alice", "wrong"), wrong);
    EXPECT_EQ(loginFrom("127.0.0.4", "alice", kPassword), mUserId.toStdString());

    // One address, trying several names; the browser's form is held up alike.
    for (const char *name : {"carol", "dave", "eve"})
        EXPECT_EQ(loginFrom("127.0.0.8", name, "guess"), wrong);
    EXPECT_THAT(loginFrom("127.0.0.8", "bob", "bobs password"), refused);
    httplib::Client browser("127.0.0.1", mServer.port());
    const auto formPage = browser.Get("/");
    ASSERT_TRUE(formPage);
    const QByteArray token =
        QByteArray::fromStdString(hiddenValue(formPage->body, QStringLiteral("login_csrf")));
    const QByteArray form = "login_csrf=" + token + "&name=bob&password=bobs+password";
    const RawReply page = rawRequest(
        requestHead("POST", "/login.aspx",
                    "Content-Type: application/x-www-form-urlencoded\r\nCookie: kwibbel_login=" +
                        token + "\r\n" + lengthHeader(form)) +
            form,
        "127.0.0.8");
    EXPECT_EQ(page.status, 429);
    EXPECT_THAT(page.body, HasSubstr("Too many failed logins."));
    EXPECT_EQ(loginFrom("127.0.0.9", "bob", "bobs password"), bobId.toStdString());
}

TEST_F(KwibbelServerTest, ChecksInProgressAreNoFailures)
{
    // Fewer failures allowed than logins at once: only finished wrong ones count.
    mServer.start({"--login-failures", "2"});
    // The strings exist before the threads start and the vector does not grow, so each thread can
    // write to its own element without a lock.
    std::vector<std::string> answers(8);
    {
        // The inner block ends with the threads being joined, so all answers are written before
        // they are compared.
        std::vector<std::jthread> logins;
        for (std::string &answer : answers)
            logins.emplace_back([&] { answer = loginFrom("127.0.0.2", "alice", kPassword); });
    }
    for (const std::string &answer : answers)
        EXPECT_EQ(answer, mUserId.toStdString());
}

TEST_F(KwibbelServerTest, WrongLoginsSentAtOnceGetNoMoreChecksThanOneAfterAnother)
{
    mServer.start();
    // Three failures pass before the first wait; checks still running count as failures.
    std::vector<std::string> answers(30);
    {
        std::vector<std::jthread> logins;
        for (std::size_t i = 0; i < answers.size(); ++i)
            logins.emplace_back([&, i] {
                answers[i] = loginFrom("127.0.0.2", "alice", "guess" + QString::number(i));
            });
    }
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "Error: Wrong user name or password."), 3);
    for (const std::string &answer : answers)
        EXPECT_THAT(answer, AnyOf("Error: Wrong user name or password.",
                                  StartsWith("Error: Too many failed logins.")));
}

TEST_F(KwibbelServerTest, ALoginPastTheChecksThatMayWaitIsAnsweredAtOnce)
{
    // One checker, eight checks waiting for it: of 40 logins at once from 40 addresses, most
    // are told to come back rather than wait for 39 checks.
    mServer.start({"--password-checkers", "1"});
    std::vector<RawReply> replies(40);
    {
        std::vector<std::jthread> logins;
        for (std::size_t i = 0; i < replies.size(); ++i)
            logins.emplace_back([&, i] {
                const std::string from = "127.0.1." + std::to_string(i + 1);
                replies[i] = rawRequest(
                    requestHead("GET",
                                "/omvomonitorserver/go.aspx?mode=get_user&login=alice&password=x" +
                                    QByteArray::number(qulonglong(i)),
                                ""),
                    from.c_str(), true);
            });
    }
    int busy = 0;
    for (const RawReply &reply : replies) {
        if (reply.status == 503) {
            ++busy;
            EXPECT_THAT(reply.head, HasSubstr("\r\nRetry-After: 1\r\n"));
            EXPECT_THAT(reply.body, StartsWith("Error: The server is busy"));
        } else {
            EXPECT_EQ(reply.body, "Error: Wrong user name or password.");
        }
    }
    EXPECT_GE(busy, 10);
}

TEST_F(KwibbelServerTest, NoRequestOfKnownCredentialsWaitsBehindPasswordChecks)
{
    // No waits between failures: every wrong login is a password to check, as from addresses
    // without end.
    mServer.start({"--login-failures", "1000000", "--login-delay", "0"});
    // alice's password checked once, as a client's first login does.
    ASSERT_EQ(get(QStringLiteral("?mode=get_user&login=alice&password=%1")
                      .arg(HttpClient::queryValue(kPassword)),
                  false),
              mUserId);
    // 100 other addresses send wrong logins, each as soon as its last was answered.
    std::atomic<bool> flooding{true};
    std::atomic<int> floodAnswers{0};
    std::vector<std::jthread> flood;
    for (int i = 0; i < 100; ++i)
        flood.emplace_back([&, i] {
            const std::string from = "127.0.2." + std::to_string(1 + i);
            for (int n = 0; flooding; ++n) {
                const RawReply reply = rawRequest(
                    requestHead("GET",
                                "/omvomonitorserver/go.aspx?mode=get_user&login=nobody&password=" +
                                    QByteArray::number(n),
                                ""),
                    from.c_str(), true);
                floodAnswers += reply.status > 0 ? 1 : 0;
            }
        });
    while (floodAnswers < 100)
        std::this_thread::sleep_for(10ms);

    // Each kind's middle time of a few: pages, a login and a part of a take with known
    // credentials. A connection thread that checked passwords held them for seconds.
    const auto middle = [](std::vector<Clock::duration> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    std::vector<Clock::duration> pages;
    std::vector<Clock::duration> logins;
    std::vector<Clock::duration> parts;
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (int i = 0; i < 7; ++i) {
        pages.push_back(answerTime());
        auto start = Clock::now();
        EXPECT_EQ(loginFrom("127.0.0.1", "alice", kPassword), mUserId.toStdString());
        logins.push_back(Clock::now() - start);
        start = Clock::now();
        EXPECT_EQ(uploadPart(guid, i, false, randomBytes(16000)), QStringLiteral("OK"));
        parts.push_back(Clock::now() - start);
    }
    flooding = false;
    flood.clear();
    EXPECT_LT(middle(pages), 1s);
    EXPECT_LT(middle(logins), 1s);
    EXPECT_LT(middle(parts), 1s);
}

TEST_F(KwibbelServerTest, BehindATrustedProxyTheLimitsCountTheClientItForwards)
{
    // Three failures pass; the fourth try of that client waits half a minute.
    mServer.start({"--trusted-proxy", "127.0.0.5", "--login-delay", "30"});
    const std::string wrong = "Error: Wrong user name or password.";
    const std::string right = mUserId.toStdString();
    const auto refused = StartsWith("Error: Too many failed logins.");
    const auto login = [this](const char *from, const QByteArray &forwarded, const char *password) {
        const QByteArray query = "mode=get_user&login=alice&password=" +
                                 HttpClient::queryValue(QString::fromUtf8(password)).toUtf8();
        return rawRequest(
                   requestHead("GET", "/omvomonitorserver/go.aspx?" + query, forwarded + "\r\n"),
                   from, true)
            .body;
    };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login("127.0.0.5", "X-Forwarded-For: 192.0.2.1", "wrong"), wrong);
    EXPECT_THAT(login("127.0.0.5", "X-Forwarded-For: 192.0.2.1", kPassword), refused);
    EXPECT_EQ(login("127.0.0.5", "X-Forwarded-For: 192.0.2.2", kPassword), right)
        << "another client behind the same proxy";
    EXPECT_THAT(login("127.0.0.5", "X-Forwarded-For: 192.0.2.2, 192.0.2.1", kPassword), refused)
        << "what the client wrote before the proxy's entry is not its address";

    // An IPv6 client, told by Forwarded: its whole /64 is one client.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login("127.0.0.5", "Forwarded: for=\"[2001:db8:1:2::1]:4711\"", "wrong"), wrong);
    EXPECT_THAT(
        login("127.0.0.5", "Forwarded: proto=https;for=\"[2001:db8:1:2:ff::9]\"", kPassword),
        refused);
    EXPECT_EQ(login("127.0.0.5", "Forwarded: for=\"[2001:db8:1:3::1]\"", kPassword), right);

    // From a peer that is no trusted proxy, the header says nothing.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            login("127.0.0.6", "X-Forwarded-For: 192.0.2." + QByteArray::number(10 + i), "wrong"),
            wrong);
    EXPECT_THAT(login("127.0.0.6", "X-Forwarded-For: 192.0.2.20", kPassword), refused);
}

TEST_F(KwibbelServerTest, OnlyMp3RecordingsAreAccepted)
{
    mServer.start();
    const QByteArray mp3 = TestMp3::encode(TestMp3::tone(1, 0.5f));
    const QByteArray tail = randomBytes(4000);
    const struct
    {
        const char *what;
        QByteArray start;
        bool accepted;
    } cases[] = {
        {"MP3", mp3, true},
        {"FLAC", "fLaC\0\0\0\x22", false},
        {"WAVE", "RIFF\x24\0\0\0WAVEfmt ", false},
        {"Ogg", "OggS\0\x02", false},
        {"MP4",
         QByteArray("\0\0\0\x20"
                    "ftypM4A ",
                    12),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString whole = uploadWhole(c.start + tail, mUserId);
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString first = uploadPart(guid, 0, false, c.start + tail);
        if (c.accepted) {
            EXPECT_THAT(whole.toStdString(), HasSubstr("/rec.aspx?id="));
            EXPECT_EQ(first, QStringLiteral("OK"));
        } else {
            EXPECT_EQ(whole, QStringLiteral("Error: Only MP3 recordings are accepted."));
            EXPECT_EQ(first, QStringLiteral("Error: Only MP3 recordings are accepted."));
        }
    }
    // A later part is the middle of the take's stream, whatever its bytes look like.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_EQ(uploadPart(guid, 0, false, mp3), QStringLiteral("OK"));
    EXPECT_EQ(uploadPart(guid, 1, false, "fLaC" + tail), QStringLiteral("OK"));
}

TEST_F(KwibbelServerTest, APictureShowsNoMoreSoundThanTheRecordingSaysItHas)
{
    mServer.start();
    // Two seconds of tone, then a minute of silence, said to last two seconds: the picture is
    // of those and of a few more, so the tone fills much of it rather than a thirtieth.
    const std::vector<float> tone = TestMp3::tone(2, 0.5f);
    std::vector<float> samples = TestMp3::tone(60, 0);
    samples.insert(samples.begin(), tone.begin(), tone.end());
    const QString link = postFile("?mode=upl_rec&userid=" + mUserId.toStdString() + "&duration=2",
                                  TestMp3::encode(samples), &mAlice);
    ASSERT_THAT(link.toStdString(), HasSubstr("/rec.aspx?id="));
    const std::string query = link.toStdString().substr(link.indexOf(QStringLiteral("?id=")));
    httplib::Client client("127.0.0.1", mServer.port());
    const auto picture = client.Get("/waveform.aspx" + query);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->status, 200);
    const QImage image = QImage::fromData(QByteArray::fromStdString(picture->body), "PNG");
    ASSERT_FALSE(image.isNull());
    // Columns of a loud bar: those with a bar's colour well above the middle line.
    const QRgb background = image.pixel(0, 0);
    int loudColumns = 0;
    for (int x = 0; x < image.width(); ++x)
        loudColumns += image.pixel(x, image.height() / 2 - 40) != background;
    // A bar is 8 pixels wide: 90 bars, of which 2 s of 12 are some 15 bars (2 s of 62: 3).
    EXPECT_GE(loudColumns, 10 * 8);
}

TEST_F(KwibbelServerTest, AnAccountKeepsNoMoreAudioThanItsQuota)
{
    const Account bob{"bob", "bobs password", mServer.addUser("bob", "bobs password")};
    mServer.start({"--quota", "100000"});
    const QString noRoom = QStringLiteral("Error: The account has no room for more recordings.");
    const QString first = uploadWhole(randomBytes(60000), mUserId);
    ASSERT_THAT(first.toStdString(), HasSubstr("/rec.aspx?id="));
    EXPECT_EQ(uploadWhole(randomBytes(60000), mUserId), noRoom);
    // A take in progress counts as it grows.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(uploadPart(guid, 0, false, randomBytes(30000)), QStringLiteral("OK"));
    EXPECT_EQ(uploadPart(guid, 1, false, randomBytes(20000)), noRoom);
    // A body announced larger than the room left is refused from its head, never read.
    const RawReply announced =
        rawRequest(uploadHead("/omvomonitorserver/go.aspx?mode=upl_rec&duration=3&userid=" +
                                  mUserId.toLatin1(),
                              "Content-Length: 1000000\r\n"),
                   "127.0.0.1", true);
    EXPECT_EQ(announced.body, noRoom.toStdString());
    // Every account has a quota of its own.
    EXPECT_THAT(uploadWhole(randomBytes(60000), bob.userId, &bob).toStdString(),
                HasSubstr("/rec.aspx?id="));
    // A recording removed makes room.
    EXPECT_EQ(removeRecording(recordQuery(first)), QStringLiteral("OK"));
    EXPECT_EQ(uploadPart(guid, 1, false, randomBytes(20000)), QStringLiteral("OK"));
}

// Follows one recording through its life: upload, empty title, address, download, both public
// pages and removal. The address is kept from before the removal, to show that it stops working as
// well.
TEST_F(KwibbelServerTest, WholeUploadTitlePathDownloadAndRemoval)
{
    mServer.start();
    const QByteArray bytes = randomBytes(150000);
    const QString link = uploadWhole(bytes, mUserId);
    ASSERT_THAT(
        link.toStdString(),
        testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+/rec\\.aspx\\?id=[0-9]+&code=[0-9]+"));
    const QString record = recordQuery(link);

    bool ok = false;
    // A new recording has no title, and the empty reply has to count as a success; hence
    // allowEmpty.
    EXPECT_EQ(get("?mode=gettitle_rec&" + record, true, &ok), QString());
    EXPECT_TRUE(ok);
    const QString address = get("?mode=getpath_rec&" + record, false, &ok);
    ASSERT_TRUE(ok) << address;
    const QString target = TestEnvironment::root() + "/downloaded.mp3";
    QString response;
    ASSERT_TRUE(HttpClient::downloadFile(address, response, target)) << response;
    EXPECT_EQ(TestEnvironment::readFile(target), bytes);

    // The link is a public page that plays the recording; so is the preview page.
    QString page;
    ASSERT_TRUE(HttpClient::sendGetRequest(link, page, false));
    EXPECT_THAT(page.toStdString(), HasSubstr("<audio"));
    // Takes "id=..&code=.." off the end of the link, to use it unchanged in the preview page's
    // address.
    const QString tail = link.mid(link.indexOf(QLatin1String("id=")));
    // The codes as the client makes them from the user id text the login replied with.
    std::int32_t c1 = 0, c2 = 0;
    EncodeUserId(mUserId.toStdString(), c1, c2);
    ASSERT_TRUE(HttpClient::sendGetRequest(
        mServer.url(
            QStringLiteral("/profile.aspx?i=1&mode=re&%1&c1=%2&c2=%3").arg(tail).arg(c1).arg(c2)),
        page, false));
    EXPECT_THAT(page.toStdString(), HasSubstr("<audio"));

    EXPECT_EQ(removeRecording(record), QStringLiteral("OK"));
    EXPECT_EQ(get("?mode=gettitle_rec&" + record, true, &ok),
              QStringLiteral("Error: Recording not found."));
    EXPECT_FALSE(ok);
    // The file from the first download is still there, so the check is on the result and the error
    // text, not on the file.
    EXPECT_FALSE(HttpClient::downloadFile(address, response, target));
    EXPECT_EQ(response, QStringLiteral("Error: Requested URL not found."));
    // Looks at the store itself: a recording that was only hidden from requests would still show
    // its audio here.
    EXPECT_TRUE(storedAudio().isEmpty());
    EXPECT_TRUE(audioFiles().isEmpty());
}

TEST_F(KwibbelServerTest, UploadsNeedAKnownUserAndAGoodRecording)
{
    mServer.start();
    // "12" is not the id the credentials belong to, so the upload has to be refused although the
    // login is good.
    EXPECT_THAT(uploadWhole("bytes", "12").toStdString(), StartsWith("Error"));
    EXPECT_THAT(get("?mode=gettitle_rec&recid=1&reccode=1", true).toStdString(),
                StartsWith("Error"));
    EXPECT_THAT(get("?mode=no_such_mode", true).toStdString(), StartsWith("Error"));
    EXPECT_TRUE(storedAudio().isEmpty());
}

TEST_F(KwibbelServerTest, ATakeInPartsBecomesOneRecording)
{
    mServer.start();
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Different sizes give different bytes, so a part that is lost, doubled or out of place
    // changes the result.
    const QByteArray parts[] = {randomBytes(65536), randomBytes(65535), randomBytes(100)};

    EXPECT_THAT(uploadPart(guid, 0, false, parts[0]).toStdString(), Not(StartsWith("Error")));
    // Out of order, replayed, unknown or malformed: refused, and the take goes on.
    EXPECT_EQ(uploadPart(guid, 2, true, parts[2]), QStringLiteral("Error: Part out of order."));
    // Number 0 with other bytes is no repeat of the first part, which would be answered with "OK".
    EXPECT_THAT(uploadPart(guid, 0, false, parts[1]).toStdString(), StartsWith("Error"));
    EXPECT_EQ(uploadPart(QUuid::createUuid().toString(QUuid::WithoutBraces), 1, false, parts[1]),
              QStringLiteral("Error: Unknown upload."));
    EXPECT_EQ(uploadPart("../../etc/passwd", 1, false, parts[1]),
              QStringLiteral("Error: Bad upload identifier."));

    // Number 1 is still the next one expected, so none of the refused requests above moved the
    // take on.
    EXPECT_THAT(uploadPart(guid, 1, false, parts[1]).toStdString(), Not(StartsWith("Error")));
    // An empty part is accepted and uses up its number, which makes the last one number 3 though
    // just three parts have content.
    EXPECT_THAT(uploadPart(guid, 2, false, QByteArray()).toStdString(), Not(StartsWith("Error")));
    const QString link = uploadPart(guid, 3, true, parts[2]);
    ASSERT_THAT(link.toStdString(), HasSubstr("/rec.aspx?id="));

    EXPECT_EQ(downloaded(link), parts[0] + parts[1] + parts[2]);
    EXPECT_EQ(uploadPart(guid, 4, true, parts[2]), QStringLiteral("Error: Unknown upload."))
        << "the take is over";
}

// The server's answers to a change without the owner's credentials.
constexpr const char *kNoCredentials =
    "Error: The account's user name and password are needed for this.";
// The same text for an id of another account and for an id that does not exist, so it tells
// nothing about which ids are in use.
constexpr const char *kOtherUser = "Error: The user id is not that of this account.";

// Sends each kind of change with each kind of login. Both tables depend on their order: the owner
// comes last among the logins, so the refused tries meet an unchanged store, and the owner's first
// part begins the take that the later part needs.
TEST_F(KwibbelServerTest, ChangesToAnAccountNeedItsOwnersLogin)
{
    mServer.addUser("bob", "bobs password");
    mServer.start();
    // This recording is there for the removal, the last of the four requests.
    const QString link = uploadWhole("alice's recording", mUserId);
    ASSERT_THAT(link.toStdString(), HasSubstr("/rec.aspx?id="));
    const QByteArray record = recordQuery(link).toLatin1();
    const QByteArray file = multipart("audio bytes");
    const QByteArray guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    // otherAccount is the whole reply to Bob's credentials, while success is just a text that the
    // owner's reply contains, since links differ from run to run.
    const struct
    {
        const char *name;
        QByteArray request; // the head without its credentials
        QByteArray body;
        const char *otherAccount;
        const char *success;
    } requests[] = {
        {"whole upload",
         "POST /omvomonitorserver/go.aspx?mode=upl_rec&userid=" + mUserId.toLatin1() +
             "&duration=3",
         file, kOtherUser, "/rec.aspx?id="},
        {"first part",
         "POST /omvomonitorserver/go.aspx?mode=upl_rec_part&UserID=" + mUserId.toLatin1() +
             "&filename=a.mp3&num=0&guid=" + guid,
         file, kOtherUser, "OK"},
        {"later part",
         "POST /omvomonitorserver/go.aspx?mode=upl_rec_part&filename=a.mp3&num=1&guid=" + guid,
         file, "Error: The upload belongs to another account.", "OK"},
        {"removal", "GET /omvomonitorserver/go.aspx?mode=del_rec&" + record, "",
         "Error: The recording belongs to another account.", "OK"},
    };
    enum Answer
    {
        Refused,
        OtherAccount,
        Success
    };
    // reply is filled in for the refused logins only, as those get the same answer whatever is
    // asked; the other two depend on the request.
    const struct
    {
        const char *name;
        QByteArray header;
        Answer answer;
        std::string reply = {};
    } logins[] = {
        {"none", "", Refused, kNoCredentials},
        {"not basic", "Authorization: Bearer YWxpY2U6eA==\r\n", Refused, kNoCredentials},
        {"not base64", "Authorization: Basic !!!\r\n", Refused, kNoCredentials},
        {"no colon", "Authorization: Basic YWxpY2U=\r\n", Refused, kNoCredentials},
        {"wrong password", authorization("alice", "wrong"), Refused,
         "Error: Wrong user name or password."},
        {"another account", authorization("bob", "bobs password"), OtherAccount},
        {"the owner", authorization("alice", kPassword), Success},
    };
    // Each request from an address of its own: its one wrong password does not slow the next.
    int from = 2;
    for (const auto &request : requests) {
        const std::string address = "127.0.0." + std::to_string(from++);
        for (const auto &login : logins) {
            SCOPED_TRACE(std::string(request.name) + ", credentials: " + login.name);
            const QByteArray head =
                request.request + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                login.header +
                (request.body.isEmpty()
                     ? QByteArray()
                     : "Content-Type: multipart/form-data; boundary=" + QByteArray(kBoundary) +
                           "\r\n" + lengthHeader(request.body)) +
                "\r\n";
            const RawReply reply = rawRequest(head + request.body, address.c_str());
            // A refusal has status 200 too, so the body has to be checked to tell it from a
            // success.
            EXPECT_EQ(reply.status, 200);
            if (login.answer == Refused)
                EXPECT_EQ(reply.body, login.reply);
            else if (login.answer == OtherAccount)
                EXPECT_EQ(reply.body, request.otherAccount);
            else
                EXPECT_THAT(reply.body, HasSubstr(request.success));
        }
    }
    // Only the owner's requests changed anything: one more recording, one take begun and
    // continued, and Alice's first recording gone.
    EXPECT_EQ(mServer.stored().recordings.size(), 1);
    EXPECT_EQ(mServer.stored().takes.size(), 1);
    EXPECT_EQ(get("?mode=gettitle_rec&" + record, true),
              QStringLiteral("Error: Recording not found."));
    // Number 2 fits because the owner sent exactly two parts.
    const QString link2 = uploadPart(guid, 2, true, "the end");
    ASSERT_THAT(link2.toStdString(), HasSubstr("/rec.aspx?id="));
    // The text appears twice, once for each of the owner's parts; a refused request that had added
    // its bytes would make it longer.
    EXPECT_EQ(downloaded(link2), "audio bytesaudio bytesthe end");
}

TEST_F(KwibbelServerTest, UploadsDoNotTellWhichUserIdsExist)
{
    const QString bobId = mServer.addUser("bob", "bobs password");
    mServer.start();
    // Whether or not an account has the id, the answer is the same.
    for (const QString &userId : {bobId, QStringLiteral("12345"), QStringLiteral("x")}) {
        SCOPED_TRACE(userId.toStdString());
        // Without credentials the answer speaks of them alone, before anything about the id is
        // given away.
        EXPECT_EQ(uploadWhole("bytes", userId, nullptr), QString(kNoCredentials));
        EXPECT_EQ(uploadWhole("bytes", userId, &mAlice), QString(kOtherUser));
        // Alice's own credentials with an id that is not hers, to put the same question to the
        // first part of a take.
        const Account named{"alice", kPassword, userId};
        EXPECT_EQ(
            uploadPart(QUuid::createUuid().toString(QUuid::WithoutBraces), 0, false, "x", &named),
            QString(kOtherUser));
    }
    // None of the uploads in the loop may leave audio behind, not even one still on its way.
    EXPECT_TRUE(storedAudio().isEmpty());
}

// The sending side is not closed here, so the answer can only come from the request's head and not
// from the server noticing an early end. A server that waited for the 25 MB would not have
// answered when the twenty seconds are over.
TEST_F(KwibbelServerTest, AStrangersBodyIsRefusedByItsHeadBeforeItIsRead)
{
    mServer.start();
    // 25 MB announced, a little sent: the answer comes without the rest.
    const QByteArray body = multipart(randomBytes(4096)).left(2048);
    for (const QByteArray &credentials : {QByteArray(), authorization("alice", "wrong")}) {
        SCOPED_TRACE(credentials.toStdString());
        // An address other than the usual one, used for both tries; one wrong password is not
        // enough to be held up.
        RawConnection connection(mServer.port(), "127.0.0.2");
        ASSERT_TRUE(connection.isOpen());
        connection.send(
            requestHead("POST", uploadTarget("upl_rec"),
                        "Content-Type: multipart/form-data; boundary=" + QByteArray(kBoundary) +
                            "\r\n" + credentials + "Content-Length: 25000000\r\n") +
            body);
        const RawReply reply = parseReply(connection.receiveAll(20000));
        EXPECT_EQ(reply.status, 200);
        EXPECT_THAT(reply.body, StartsWith("Error: "));
        EXPECT_TRUE(storedAudio().isEmpty());
    }
}

// A client that lost an answer sends its part again, and must get the same answer without the
// bytes being added twice. The steps run in order on one take, so each depends on those before it.
TEST_F(KwibbelServerTest, APartSentAgainIsAnsweredAsTheFirstTime)
{
    const Account bob{"bob", "bobs password", mServer.addUser("bob", "bobs password")};
    mServer.start();
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray parts[] = {randomBytes(3000), randomBytes(2000), randomBytes(1000)};
    const QString link = QStringLiteral("the link");
    const struct
    {
        const char *name;
        int num;
        bool last;
        QByteArray bytes;
        QString reply; // "the link": the take's recording link, the same each time
        // Left null it means Alice, as uploadPart() reads it.
        const Account *account = nullptr;
    } steps[] = {
        {"first part", 0, false, parts[0], "OK"},
        {"first part again", 0, false, parts[0], "OK"},
        {"first part again, by another account", 0, false, parts[0],
         "Error: This upload has started already.", &bob},
        {"first part with other bytes", 0, false, parts[1],
         "Error: Block 0 of this upload has come already with other content."},
        {"second part", 1, false, parts[1], "OK"},
        {"second part again", 1, false, parts[1], "OK"},
        {"first part once more", 0, false, parts[0], "OK"},
        {"second part with other bytes", 1, false, parts[2],
         "Error: Block 1 of this upload has come already with other content."},
        {"last part", 2, true, parts[2], link},
        {"last part again", 2, true, parts[2], link},
        {"last part with other bytes", 2, true, parts[0],
         "Error: Block 2 of this upload has come already with other content."},
        {"a part after the last", 3, true, parts[2], "Error: Unknown upload."},
    };
    QString firstLink;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const QString reply = uploadPart(guid, step.num, step.last, step.bytes, step.account);
        // Steps with a fixed reply are compared as they are; the others must be links, and the
        // same link each time.
        if (step.reply != link) {
            EXPECT_EQ(reply, step.reply);
            continue;
        }
        ASSERT_THAT(reply.toStdString(), HasSubstr("/rec.aspx?id="));
        if (firstLink.isEmpty())
            firstLink = reply;
        EXPECT_EQ(reply, firstLink);
    }

    // One recording, each part once.
    EXPECT_EQ(mServer.stored().recordings.size(), 1);
    // The three parts occur once each, although the first was sent successfully three times and
    // the others twice.
    EXPECT_EQ(downloaded(firstLink), parts[0] + parts[1] + parts[2]);
}

// Runs the server with a limit on the size of its files, which makes a write fail in the middle of
// a take. This needs the takes to be files, so it is skipped when the store is a database.
TEST_F(KwibbelServerTest, APartTheDiskHasNoRoomForLeavesNoTrace)
{
    if (!mServer.database().isEmpty())
        GTEST_SKIP() << "the takes' audio is in the database, not on the server's disk";
    // The take's file can hold two parts, but not a third as large.
    mServer.setFileSizeLimit(1000000);
    mServer.start();
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The first two parts make 800001 bytes. With the third, 1100001 would pass the limit of
    // 1000000, while the fourth brings the file to 900001 and fits.
    const QByteArray parts[] = {randomBytes(400000), randomBytes(400001), randomBytes(300000),
                                randomBytes(100000)};
    EXPECT_EQ(uploadPart(guid, 0, false, parts[0]), QStringLiteral("OK"));
    EXPECT_EQ(uploadPart(guid, 1, false, parts[1]), QStringLiteral("OK"));
    EXPECT_THAT(uploadPart(guid, 2, false, parts[2]).toStdString(), StartsWith("Error"));
    // The part that did not fit is gone; a smaller one takes its place and ends the take.
    const QString link = uploadPart(guid, 2, true, parts[3]);
    ASSERT_THAT(link.toStdString(), HasSubstr("/rec.aspx?id="));
    // Bytes of the failed part left in the file would stand between the second part and the end
    // here.
    EXPECT_EQ(downloaded(link), parts[0] + parts[1] + parts[3]);
}

TEST_F(KwibbelServerTest, SizeAndPartLimits)
{
    mServer.start({"--max-upload", "100000", "--max-parts", "3"});
    EXPECT_THAT(uploadWhole(randomBytes(200000), mUserId).toStdString(), StartsWith("Error"));
    EXPECT_TRUE(storedAudio().isEmpty());

    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The limit is for the take as a whole: each part of 60000 bytes is below 100000, but the
    // second would make it 120000.
    EXPECT_THAT(uploadPart(guid, 0, false, randomBytes(60000)).toStdString(),
                Not(StartsWith("Error")));
    EXPECT_EQ(uploadPart(guid, 1, false, randomBytes(60000)),
              QStringLiteral("Error: Recording too large."));

    const QString small = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Numbers 0 to 2 use up the three parts allowed, so number 3 is refused even though it would
    // end the take.
    for (int num = 0; num < 3; ++num)
        EXPECT_THAT(uploadPart(small, num, false, "x").toStdString(), Not(StartsWith("Error")));
    EXPECT_EQ(uploadPart(small, 3, true, "x"), QStringLiteral("Error: Too many parts."));
}

// Sends complete, cut and malformed uploads in both modes and compares the store before and after
// each. The status tells how the server saw the upload, the store whether it kept anything.
TEST_F(KwibbelServerTest, OnlyAWholeAndWellFormedUploadIsStored)
{
    mServer.start();
    const QByteArray file = randomBytes(20000);
    const QByteArray whole = multipart(file);
    // An upload that the client ends before its body is whole gets no answer; one that is
    // whole but not well formed gets 400.
    constexpr int kNoAnswer = 0;
    struct Case
    {
        const char *name;
        QByteArray headers;
        QByteArray body;
        int status;
    };
    // In the last case "100" is hex and announces 256 bytes, but the whole body of more than 20000
    // follows, so no line break stands where the chunk should end. With the last chunk missing,
    // all the data has arrived, but nothing says that it is complete.
    const Case cases[] = {
        {"whole", lengthHeader(whole), whole, 200},
        {"whole in chunks", "Transfer-Encoding: chunked\r\n",
         chunk(whole.left(5000)) + chunk(whole.mid(5000)) + "0\r\n\r\n", 200},
        {"cut short", lengthHeader(whole), whole.left(whole.size() / 2), kNoAnswer},
        {"no closing boundary", lengthHeader(multipart(file, false)), multipart(file, false), 400},
        {"chunks cut short", "Transfer-Encoding: chunked\r\n", chunk(whole.left(5000)), kNoAnswer},
        {"last chunk missing", "Transfer-Encoding: chunked\r\n", chunk(whole), kNoAnswer},
        {"chunk longer than announced", "Transfer-Encoding: chunked\r\n",
         "100\r\n" + whole + "\r\n0\r\n\r\n", 400},
    };
    for (const QByteArray mode : {"upl_rec", "upl_rec_part"}) {
        for (const Case &upload : cases) {
            SCOPED_TRACE(std::string(upload.name) + " " + mode.toStdString());
            // Successful cases store the same file again and again, so the test has to look for
            // what was added rather than for the file.
            const QList<QByteArray> before = storedAudio();
            const RawReply reply =
                rawRequest(uploadHead(uploadTarget(mode), upload.headers) + upload.body);
            QList<QByteArray> added = storedAudio();
            // removeOne() takes away one copy for each that was there before, which leaves exactly
            // the new copy.
            for (const QByteArray &audio : before)
                added.removeOne(audio);
            EXPECT_EQ(reply.status, upload.status) << reply.body;
            if (upload.status == 200) {
                EXPECT_THAT(reply.body, Not(StartsWith("Error"))) << reply.body;
                EXPECT_EQ(added, QList<QByteArray>{file});
            } else {
                EXPECT_EQ(added.size(), 0);
            }
        }
    }
}

// The announced length is not enough to hold the limit, since a body can come in chunks, without a
// length or compressed. The first table tries these ways on an upload, the second on the login
// form.
TEST_F(KwibbelServerTest, TheUploadLimitHoldsForTheBytesThatArrive)
{
    mServer.start({"--max-upload", "100000"});
    const QByteArray large = multipart(randomBytes(150000));
    const QByteArray small = multipart(randomBytes(50000));
    // A megabyte of zeros that packs into a few hundred bytes.
    const QByteArray inflating = multipart(QByteArray(1000000, '\0'));
    struct Case
    {
        const char *name;
        QByteArray headers;
        QByteArray body;
        int status;
    };
    // The compressed bodies are far below the limit as they are sent, so their refusal is due to
    // the encoding and not to the length. In the chunked case the first 70000 bytes are still
    // allowed, and the second chunk passes the limit.
    const Case cases[] = {
        {"chunked within the limit", "Transfer-Encoding: chunked\r\n", chunk(small) + "0\r\n\r\n",
         200},
        {"announced over the limit", lengthHeader(large), large, 413},
        // A chunked body has no bound: past the limit, its connection ends unanswered.
        {"chunked over the limit", "Transfer-Encoding: chunked\r\n",
         chunk(large.left(70000)) + chunk(large.mid(70000)) + "0\r\n\r\n", 0},
        {"no length", "", large, 411},
        {"gzip", "Content-Encoding: gzip\r\n" + lengthHeader(compressed(inflating, true)),
         compressed(inflating, true), 415},
        {"deflate", "Content-Encoding: deflate\r\n" + lengthHeader(compressed(inflating, false)),
         compressed(inflating, false), 415},
    };
    for (const Case &upload : cases) {
        SCOPED_TRACE(upload.name);
        const qsizetype before = storedAudio().size();
        const RawReply reply =
            rawRequest(uploadHead(uploadTarget("upl_rec"), upload.headers) + upload.body);
        EXPECT_EQ(reply.status, upload.status);
        // Status 0 means there was no answer, so there is no error text to look at either.
        if (upload.status != 200 && upload.status != 0) {
            EXPECT_THAT(reply.body, StartsWith("Error")) << reply.body;
        }
        // One more recording after a success; after a refusal the count must be the same,
        // temporary files included.
        EXPECT_EQ(storedAudio().size(), before + (upload.status == 200 ? 1 : 0));
    }

    // The account pages' forms are read into memory: they need an announced, small length.
    const QByteArray form = "name=alice&password=x";
    // The form that is too long sends 21 bytes but announces ten million, so it has to be refused
    // by its header alone.
    const struct
    {
        const char *name;
        QByteArray headers;
        QByteArray body;
        int status;
    } forms[] = {
        {"chunked", "Transfer-Encoding: chunked\r\n", chunk(form) + "0\r\n\r\n", 411},
        {"no length", "", form, 411},
        {"too long", "Content-Length: 10000000\r\n", form, 413},
        {"gzip", "Content-Encoding: gzip\r\n" + lengthHeader(compressed(form, true)),
         compressed(form, true), 415},
    };
    for (const auto &post : forms) {
        SCOPED_TRACE(post.name);
        const RawReply reply = rawRequest(
            requestHead("POST", "/login.aspx",
                        "Content-Type: application/x-www-form-urlencoded\r\n" + post.headers) +
            post.body);
        EXPECT_EQ(reply.status, post.status);
        EXPECT_THAT(reply.body, StartsWith("Error")) << reply.body;
    }
}

TEST_F(KwibbelServerTest, ARequestIsAnsweredWhileIdleAndSlowConnectionsAreHeld)
{
    // All these clients come from one address.
    mServer.start({"--max-connections-per-address", "0"});
    // Eight clients that ask for a recording larger than the sockets' buffers and read none
    // of it.
    const QString record = recordQuery(uploadWhole(randomBytes(8 * 1024 * 1024), mUserId));
    const QUrl audio(get("?mode=getpath_rec&" + record, false));
    ASSERT_TRUE(audio.isValid() && !audio.path().isEmpty()) << audio.toString();
    auto readers = openConnections(8);
    for (const auto &connection : readers)
        connection->send(
            requestHead("GET", audio.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), ""));
    const auto idle = openConnections(200);
    // Eight clients that have begun a request and add one header byte every tenth of a second,
    // and eight that send a login form's body at 2 KiB/s, no login needed.
    auto slow = openConnections(8);
    for (const auto &connection : slow)
        connection->send("GET /drivers/osu.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    auto slowForms = openConnections(8);
    for (const auto &connection : slowForms)
        connection->send(requestHead("POST", "/login.aspx",
                                     "Content-Type: application/x-www-form-urlencoded\r\n"
                                     "Content-Length: 60000\r\n") +
                         "name=");
    std::jthread trickle([&](std::stop_token stop) {
        for (int i = 0; i < 200 && !stop.stop_requested(); ++i) {
            for (const auto &connection : slow)
                connection->send(i == 0 ? "X-Slow: " : "a");
            for (const auto &connection : slowForms)
                connection->send(QByteArray(200, 'n'));
            std::this_thread::sleep_for(100ms);
        }
    });

    // Asked for: an answer within a second; while they are held it comes in milliseconds.
    EXPECT_LT(answerTime(), 1s);
    EXPECT_LT(answerTime(), 1s) << "a second time";

    trickle.request_stop();
    trickle.join();
    for (const auto &connection : slow)
        EXPECT_FALSE(connection->closedByServer(0)) << "slow connections are held";
    for (const auto &connection : slowForms)
        EXPECT_FALSE(connection->closedByServer(0)) << "slow forms are held";
    for (std::size_t i = idle.size() - 20; i < idle.size(); ++i)
        EXPECT_FALSE(idle[i]->closedByServer(0)) << "idle connections are held";
}

// Trickles bytes into unfinished requests to show that the time limit is for the request as a
// whole. A limit that started again with each byte would keep such a connection open for as long
// as the client likes.
TEST_F(KwibbelServerTest, ARequestMustArriveInTimeHoweverSlowlyItTrickles)
{
    mServer.start({"--request-timeout", "1"});
    // Announces 100000 bytes and begins the body like a boundary, so the server is already reading
    // the upload when the time runs out.
    const QByteArray upload =
        uploadHead(uploadTarget("upl_rec"), "Content-Length: 100000\r\n") + "--";
    const struct
    {
        const char *name;
        QByteArray start;
    } cases[] = {
        {"nothing sent", ""},
        {"a header line without end", "GET /drivers/osu.ini HTTP/1.1\r\nX-Slow: "},
        {"an upload's body", upload},
    };
    for (const auto &request : cases) {
        SCOPED_TRACE(request.name);
        RawConnection connection(mServer.port());
        const auto start = Clock::now();
        connection.send(request.start);
        // A byte every tenth of a second, for at most six seconds.
        bool closed = false;
        for (int i = 0; i < 60 && !closed; ++i) {
            // The first case stays silent throughout, so the limit is also tried on a connection
            // that does not even begin a request.
            if (!request.start.isEmpty())
                connection.send("a");
            // Waits up to a tenth of a second for the close, which also sets the pace of the loop.
            closed = connection.closedByServer(100);
        }
        EXPECT_TRUE(closed);
        // The deadline is one second; the server's read timeout, which each byte renews, five.
        EXPECT_LT(Clock::now() - start, 4s);
    }
    // The upload's file goes once the server has done with the connection it closed.
    EXPECT_TRUE(QTest::qWaitFor([this] { return storedAudio().isEmpty(); }, 10000));
}

// Opens three times as many unfinished requests as connections are allowed. The server has to make
// room by closing the oldest, or nobody new would be answered.
TEST_F(KwibbelServerTest, NewClientsGetInWhenHalfSentRequestsFillTheLimit)
{
    mServer.start({"--max-connections", "20"});
    // Far more half-sent requests than may wait; each is taken up before the next comes.
    std::vector<std::unique_ptr<RawConnection>> halves;
    for (int i = 0; i < 60; ++i) {
        halves.push_back(std::make_unique<RawConnection>(mServer.port()));
        halves.back()->send("GET /drivers/osu.ini HTTP/1.1\r\n");
        // Asked after 10, 20 and so on up to 60, so both before the limit of 20 is reached and
        // well past it.
        if (i % 10 == 9) {
            EXPECT_LT(answerTime(), 1s) << "a new client after " << i + 1;
        }
    }
    EXPECT_LT(answerTime(), 1s);
    // The longest waiting went; the newest are kept.
    EXPECT_TRUE(halves.front()->closedByServer(5000));
    // Five is well below the limit, so these have to be still open even with room made for the
    // timed requests.
    for (std::size_t i = halves.size() - 5; i < halves.size(); ++i)
        EXPECT_FALSE(halves[i]->closedByServer(0)) << "the newest are kept";
}

TEST_F(KwibbelServerTest, ALoginOutlivesARestartButNotALogout)
{
    mServer.start();
    const auto codes = UserIdCodes::encode(mUserId.toInt());
    const std::string profile =
        "/profile.aspx?c1=" + std::to_string(codes.c1) + "&c2=" + std::to_string(codes.c2);
    // Kept outside the block because it has to outlive the client, whose server is stopped next.
    httplib::Headers session;
    {
        httplib::Client browser("127.0.0.1", mServer.port());
        const auto login = postLogin(browser, {{"name", "alice"}, {"password", kPassword}});
        ASSERT_EQ(login->status, 303);
        session = cookieOf(login);
    }
    mServer.stop();
    mServer.start();
    // A new client, as the restarted server may listen on another port.
    httplib::Client browser("127.0.0.1", mServer.port());
    // The cookie from before the restart is sent as it was; the link to log out appears just for
    // somebody who is logged in.
    const auto page = browser.Get(profile, session);
    ASSERT_TRUE(page);
    EXPECT_THAT(page->body, HasSubstr("/logout.aspx"));
    // Logging out changes something, so it needs the form token of the page as well as the cookie.
    ASSERT_EQ(browser.Post("/logout.aspx", session, httplib::Params{{"csrf", csrfOf(page->body)}})
                  ->status,
              303);
    // The old cookie is sent once more on purpose: the session must have ended at the server, not
    // just in the browser.
    EXPECT_THAT(browser.Get(profile, session)->body, Not(HasSubstr("/logout.aspx")));
}

TEST_F(KwibbelServerTest, AbandonedTakesAndIdleSessionsExpire)
{
    // One second for both, so that a single wait covers the take and the session.
    mServer.start({"--take-expiry", "1", "--session-expiry", "1"});
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(uploadPart(guid, 0, false, "first part"), QStringLiteral("OK"));
    const auto takes = [this] { return mServer.stored().takes; };
    EXPECT_EQ(takes().size(), 1);

    httplib::Client browser("127.0.0.1", mServer.port());
    const auto login = postLogin(browser, {{"name", "alice"}, {"password", kPassword}});
    ASSERT_EQ(login->status, 303);
    const httplib::Headers session = cookieOf(login);
    const auto codes = UserIdCodes::encode(mUserId.toInt());
    const std::string profile =
        "/profile.aspx?c1=" + std::to_string(codes.c1) + "&c2=" + std::to_string(codes.c2);
    // Looking at the page counts as a use of the session and renews it, so this is called once
    // before the wait and once after it, not in between.
    const auto loggedIn = [&] {
        const auto page = browser.Get(profile.c_str(), session);
        return page && page->body.find("Recordings of alice") != std::string::npos;
    };
    EXPECT_TRUE(loggedIn());
    // Each use keeps a session: the end of a take begun after this last use shows that the
    // session has been idle for its expiry too.
    const QString later = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(uploadPart(later, 0, false, "a later take"), QStringLiteral("OK"));

    // Watches the store and not the session, which would be kept alive by being asked about.
    EXPECT_TRUE(QTest::qWaitFor([&] { return takes().isEmpty(); }, 10000))
        << "the takes' parts are removed";
    // Number 1 would have been the right next part, so the refusal is due to the take being gone.
    EXPECT_EQ(uploadPart(guid, 1, true, "last part"), QStringLiteral("Error: Unknown upload."));
    EXPECT_FALSE(loggedIn()) << "the session has ended";
}

TEST_F(KwibbelServerTest, FileNamesFromRequestsNeverBecomePaths)
{
    mServer.start();
    httplib::Client client("127.0.0.1", mServer.port());
    client.set_basic_auth("alice", kPassword);
    // One path in the file name of the form and another in the query, the second encoded so that
    // it arrives as "../../escaped2.mp3".
    const httplib::MultipartFormDataItems items = {
        {"sendfile", "audio bytes", "../../escaped.mp3", "application/octet-stream"}};
    const auto result =
        client.Post("/omvomonitorserver/go.aspx?mode=upl_rec_part&UserID=" + mUserId.toStdString() +
                        "&filename=..%2F..%2Fescaped2.mp3&num=0&guid=" +
                        QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                    items);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "OK");
    const QString link = QString::fromStdString(
        client
            .Post("/omvomonitorserver/go.aspx?mode=upl_rec&duration=1&userid=" +
                      mUserId.toStdString(),
                  items)
            ->body);
    EXPECT_THAT(link.toStdString(), HasSubstr("/rec.aspx?id="));

    EXPECT_FALSE(QFile::exists(mServer.dataDir() + "/../escaped.mp3"));
    EXPECT_FALSE(QFile::exists(TestEnvironment::root() + "/escaped.mp3"));
    EXPECT_FALSE(QFile::exists(mServer.dataDir() + "/../escaped2.mp3"));
    // The name comes from the recording's id: "recid=7&reccode=42" is cut at "=" to "7&reccode"
    // and at "&" to "7", giving 7.mp3.
    EXPECT_THAT(audioFiles(), testing::ElementsAre(QStringLiteral("%1.mp3").arg(
                                  recordQuery(link).section('=', 1, 1).section('&', 0, 0))));
}

TEST_F(KwibbelServerTest, AccountPagesNeedALoginNotJustTheCodes)
{
    mServer.addUser("bob", "bobs password");
    mServer.start();
    const QString link = uploadWhole("alice's bytes", mUserId);
    const auto codes = UserIdCodes::encode(mUserId.toInt());
    const std::string profile =
        "/profile.aspx?c1=" + std::to_string(codes.c1) + "&c2=" + std::to_string(codes.c2);

    // The client does not keep cookies, so each request is logged in just when the test passes it
    // the headers of a session.
    httplib::Client browser("127.0.0.1", mServer.port());
    auto page = browser.Get(profile.c_str());
    ASSERT_TRUE(page);
    // The codes are right, yet they bring up the login form and not the recordings.
    EXPECT_THAT(page->body, HasSubstr("name=\"password\""));
    EXPECT_THAT(page->body, Not(HasSubstr("<audio")));

    const auto login = [&](const std::string &name, const std::string &password) {
        return postLogin(browser, {{"name", name}, {"password", password}});
    };
    EXPECT_EQ(login("alice", "wrong")->status, 403);
    // A login that does not come from the server's own form, even with the right password:
    // without the form's cookie, or with a token that is not the cookie's.
    const std::string token(64, 'a');
    // First no cookie at all, then one whose token differs from the "b" in the form.
    for (const std::string &cookie : {std::string(), "kwibbel_login=" + token}) {
        SCOPED_TRACE(cookie);
        const auto forged = browser.Post(
            "/login.aspx", {{"Cookie", cookie}},
            httplib::Params{{"name", "alice"}, {"password", kPassword}, {"login_csrf", "b"}});
        EXPECT_EQ(forged->status, 403);
        EXPECT_THAT(forged->body, HasSubstr("The login form was out of date."));
        // A redirect would mean that the login had been accepted after all.
        EXPECT_TRUE(forged->get_header_value("Location").empty());
    }

    // Bob's session does not open Alice's page.
    const auto bobLogin = login("bob", "bobs password");
    ASSERT_EQ(bobLogin->status, 303);
    const httplib::Headers bobCookie = cookieOf(bobLogin);
    EXPECT_THAT(browser.Get(profile.c_str(), bobCookie)->body, Not(HasSubstr("<audio")));

    const auto aliceLogin = login("alice", kPassword);
    ASSERT_EQ(aliceLogin->status, 303);
    // HttpOnly keeps the session cookie out of reach of scripts in a page.
    EXPECT_THAT(aliceLogin->get_header_value("Set-Cookie"), HasSubstr("HttpOnly"));
    const httplib::Headers aliceCookie = cookieOf(aliceLogin);
    page = browser.Get(profile.c_str(), aliceCookie);
    EXPECT_THAT(page->body, HasSubstr("<audio"));

    // The title editor, guarded by the session's form token.
    const std::string csrf = csrfOf(page->body);
    const std::string id = recordQuery(link).section('=', 1, 1).section('&', 0, 0).toStdString();
    // The session is good and the recording is Alice's, so the missing token is the only reason
    // for the refusal.
    EXPECT_EQ(browser.Post("/title.aspx", aliceCookie, httplib::Params{{"id", id}, {"title", "x"}})
                  ->status,
              403);
    EXPECT_EQ(browser
                  .Post("/title.aspx", aliceCookie,
                        httplib::Params{{"id", id}, {"title", "<b>Hi</b> & bye"}, {"csrf", csrf}})
                  ->status,
              303);
    QString title;
    ASSERT_TRUE(HttpClient::sendGetRequest(
        mServer.endpoint() + "?mode=gettitle_rec&" + recordQuery(link), title, true));
    // The title is stored exactly as typed, and turned into harmless text only when it is written
    // into a page; the next check sees the escaped form.
    EXPECT_EQ(title, QStringLiteral("<b>Hi</b> & bye"));
    EXPECT_THAT(browser.Get(profile.c_str(), aliceCookie)->body,
                HasSubstr("&lt;b&gt;Hi&lt;/b&gt; &amp; bye"));
}

// The login form's token is one the server made, with a key kept in its data folder or
// database: a value of the right shape placed in the browser's cookie and in the form (by a
// neighbouring site, or a page forged on the way) does not log the browser in to an account of
// someone else's choosing.
TEST_F(KwibbelServerTest, ALoginFormCarriesATokenTheServerMade)
{
    mServer.start();
    httplib::Client browser("127.0.0.1", mServer.port());
    const auto formToken = [&] {
        const auto page = browser.Get("/");
        EXPECT_TRUE(page);
        return page ? hiddenValue(page->body, QStringLiteral("login_csrf")) : std::string();
    };
    const std::string made = formToken();
    const std::string other = formToken();
    ASSERT_FALSE(made.empty());
    ASSERT_NE(made, other);
    std::string changed = made;
    changed.back() = changed.back() == '0' ? '1' : '0';
    const std::string random = randomBytes(64).toHex().toStdString();
    const struct
    {
        const char *what;
        std::string cookie;
        std::string field;
        bool loggedIn;
    } cases[] = {
        {"the server's token in the cookie and the form", made, made, true},
        {"a token of the former shape in both", std::string(64, 'a'), std::string(64, 'a'), false},
        {"a token of the server's length in both", random, random, false},
        {"the server's token with its MAC changed in both", changed, changed, false},
        {"another token of the server's in the cookie", other, made, false},
        {"the server's token without the cookie", "", made, false},
    };
    const auto post = [&](const std::string &cookie, const std::string &field) {
        return browser.Post(
            "/login.aspx",
            cookie.empty() ? httplib::Headers{}
                           : httplib::Headers{{"Cookie", "kwibbel_login=" + cookie}},
            httplib::Params{{"name", "alice"}, {"password", kPassword}, {"login_csrf", field}});
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto login = post(c.cookie, c.field);
        ASSERT_TRUE(login);
        if (c.loggedIn) {
            EXPECT_EQ(login->status, 303);
            EXPECT_THAT(login->get_header_value("Set-Cookie"), StartsWith("kwibbel_session="));
            continue;
        }
        EXPECT_EQ(login->status, 403);
        EXPECT_THAT(login->body, HasSubstr("The login form was out of date."));
        EXPECT_THAT(login->get_header_value("Set-Cookie"), Not(HasSubstr("kwibbel_session=")));
        EXPECT_TRUE(login->get_header_value("Location").empty());
    }

    // The key is kept: a form from before a restart still logs in, and on SQLite it is a file
    // only the server's user reads.
    mServer.stop();
    mServer.start();
    httplib::Client again("127.0.0.1", mServer.port());
    EXPECT_EQ(again
                  .Post("/login.aspx", {{"Cookie", "kwibbel_login=" + other}},
                        httplib::Params{
                            {"name", "alice"}, {"password", kPassword}, {"login_csrf", other}})
                  ->status,
              303);
    if (mServer.database().isEmpty()) {
        const auto key = std::filesystem::status(mServer.dataDir().toStdString() + "/form.key");
        EXPECT_EQ(key.permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(KwibbelServerTest, TheRecordingPageInThePreviewLetsItsOwnerEditTheTitle)
{
    mServer.addUser("bob", "bobs password");
    mServer.start();
    const QString link = uploadWhole("alice's bytes", mUserId);
    const QString record = recordQuery(link);
    const std::string id = record.section('=', 1, 1).section('&', 0, 0).toStdString();
    const std::string code = record.section('=', 2).toStdString();
    const auto codes = UserIdCodes::encode(mUserId.toInt());
    // The address the application's preview window opens for the recording.
    const std::string preview = "/profile.aspx?i=1&mode=re&id=" + id + "&code=" + code +
                                "&c1=" + std::to_string(codes.c1) +
                                "&c2=" + std::to_string(codes.c2);
    httplib::Client browser("127.0.0.1", mServer.port());
    const auto login = [&](const std::string &name, const std::string &password) {
        return postLogin(
            browser, {{"name", name}, {"password", password}, {"id", id}, {"code", code}}, preview);
    };

    // Not logged in: the player and a login form that names the recording.
    auto page = browser.Get(preview.c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_THAT(page->body, HasSubstr("<audio"));
    EXPECT_THAT(page->body, HasSubstr("name=\"password\""));
    EXPECT_THAT(page->body, HasSubstr("name=\"code\" value=\"" + code + "\""));
    EXPECT_THAT(page->body, Not(HasSubstr("/title.aspx")));

    const auto wrong = login("alice", "wrong");
    EXPECT_EQ(wrong->status, 403);
    EXPECT_THAT(wrong->body, HasSubstr("Wrong user name or password."));
    EXPECT_THAT(wrong->body, HasSubstr("<audio"));

    // Another account is led to its own page, and cannot change the title here.
    const auto bobLogin = login("bob", "bobs password");
    ASSERT_EQ(bobLogin->status, 303);
    EXPECT_THAT(bobLogin->get_header_value("Location"), Not(HasSubstr("mode=re")));
    EXPECT_THAT(browser.Get(preview.c_str(), cookieOf(bobLogin))->body,
                Not(HasSubstr("/title.aspx")));

    // The owner comes back to this page, now with the title editor.
    const auto aliceLogin = login("alice", kPassword);
    ASSERT_EQ(aliceLogin->status, 303);
    EXPECT_EQ(aliceLogin->get_header_value("Location"), preview);
    const httplib::Headers alice = cookieOf(aliceLogin);
    page = browser.Get(preview.c_str(), alice);
    const std::string csrf = csrfOf(page->body);
    ASSERT_FALSE(csrf.empty());

    // The token counts only in the form's body: an address with it is no form of the page.
    const auto queried = browser.Post(("/title.aspx?csrf=" + csrf).c_str(), alice,
                                      httplib::Params{{"id", id}, {"code", code}, {"title", "x"}});
    EXPECT_EQ(queried->status, 403);
    const auto changed = browser.Post(
        "/title.aspx", alice,
        httplib::Params{{"id", id}, {"code", code}, {"csrf", csrf}, {"title", "New <title>"}});
    EXPECT_EQ(changed->status, 303);
    // Back to the preview, which tells that the title was saved.
    EXPECT_EQ(changed->get_header_value("Location"), preview + "&saved=1");
    EXPECT_EQ(get("?mode=gettitle_rec&" + record, true), QStringLiteral("New <title>"));
    EXPECT_THAT(browser.Get(preview.c_str(), alice)->body, HasSubstr("New &lt;title&gt;"));
}

TEST_F(KwibbelServerTest, UpdateFileComesFromTheDataFolder)
{
    mServer.start();
    QString response;
    EXPECT_FALSE(HttpClient::sendGetRequest(mServer.url("/drivers/osu.ini"), response, false));
    EXPECT_EQ(response, QStringLiteral("Error: Requested URL not found."));
    // The file is written while the server runs, so it must be looked up at each request and not
    // just at the start.
    TestEnvironment::writeFile(mServer.dataDir() + "/drivers/osu.ini",
                               "OmvoMonitor USB Mac=2.0\r\n");
    EXPECT_TRUE(HttpClient::sendGetRequest(mServer.url("/drivers/osu.ini"), response, false));
    EXPECT_EQ(response, QStringLiteral("OmvoMonitor USB Mac=2.0\r\n"));
}

} // namespace

namespace {

// Runs the command-line program to its end and returns its exit status with what it wrote to each
// output.
ProgramRun omvoctl(const QStringList &args)
{
    return runProgram(QStringLiteral(OMVOCTL_PROGRAM), args);
}

TEST_F(KwibbelServerTest, CommandLineRequestsPrintTheReplyOrTheFailure)
{
    mServer.start();
    // Ends with an open "password=", so the right and the wrong password can be added to the same
    // address.
    const QString login = mServer.endpoint() + "?mode=get_user&login=alice&password=";
    ProgramRun run = omvoctl({"http", "get", login + HttpClient::queryValue(kPassword)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, mUserId + "\n");

    run = omvoctl({"http", "get", login + "wrong"});
    EXPECT_EQ(run.status, 1);
    // The failure names the address, but not the query that carries the password.
    EXPECT_EQ(run.err,
              "omvoctl: " + mServer.endpoint() + ": Error: Wrong user name or password.\n");
    // Scripts read the standard output, so a failure must leave it empty and speak on standard
    // error.
    EXPECT_EQ(run.out, QString());

    const QString link = uploadWhole("some audio", mUserId);
    const QString address = get("?mode=getpath_rec&" + recordQuery(link), false);
    const QString target = TestEnvironment::root() + "/cli.mp3";
    EXPECT_EQ(omvoctl({"http", "download", address, target}).status, 0);
    EXPECT_EQ(TestEnvironment::readFile(target), QByteArray("some audio"));
    // The target already holds the good download, so the failure has to be seen in the status and
    // the message.
    run = omvoctl({"http", "download", mServer.url("/nothing"), target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "omvoctl: cannot download " + mServer.url("/nothing") + " into " + target +
                           ": Error: Requested URL not found.\n");
}

} // namespace
