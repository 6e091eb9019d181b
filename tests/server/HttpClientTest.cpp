// HttpClient against a real HTTP server on loopback: reply rules, failure texts, escaping,
// downloads, the protocol restriction and the no-progress limit.
#include "HttpClient.h"
#include "CurlEasy.h"
#include "Log.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QTcpServer>

#include <curl/curl.h>
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Expected texts are built from curl_easy_strerror, so the comparisons hold whatever wording the
// linked libcurl uses for a code.
QString curlText(CURLcode code)
{
    return QStringLiteral("Error: Internal error (%1).")
        .arg(QString::fromUtf8(curl_easy_strerror(code)));
}

class HttpClientTest : public testing::Test
{
protected:
    // Runs before each test, so every test gets its own server and an empty log. The log sink and
    // all routes are in place before the server starts, and no test adds a route later.
    void SetUp() override
    {
        // The sink keeps a pointer to this fixture object, which is why TearDown has to remove it
        // before the object is destroyed.
        Log::setSink([this](Log::Level, const QString &line) { mLog.push_back(line); });
        auto &s = mServer.server();
        // Body and status are captured by value because the handler runs during a later request,
        // when the arguments of this call are gone. The server reference is only used while SetUp
        // runs.
        const auto reply = [&s](const char *path, std::string body, int status = 200) {
            s.Get(path, [body, status](const httplib::Request &, httplib::Response &response) {
                response.status = status;
                response.set_content(body, "text/plain");
            });
        };
        reply("/digits", "12345");
        reply("/error-caps", "ERROR: quota exceeded");
        reply("/errors", "Errors were found");
        reply("/err", "err");
        reply("/empty", "");
        reply("/crlf", "line one\r\nline two\r\n");
        // These three bytes are not valid UTF-8. The reply table expects them to be reported as
        // empty content, although the body has a length.
        reply("/not-utf8", "\xff\xfe\xfd");
        reply("/file-path", "file:///etc/passwd");
        for (int status : {400, 404, 405, 500, 502, 503})
            reply(("/status/" + std::to_string(status)).c_str(), "the server's own page", status);
        // The redirect carries a body of its own that differs from its target's. A result of
        // "moved body" shows the redirect was not followed; "12345" would show that it was.
        s.Get("/redirect", [](const httplib::Request &, httplib::Response &response) {
            response.status = 302;
            response.set_header("Location", "/digits");
            response.set_content("moved body", "text/plain");
        });
        s.Get("/big", [](const httplib::Request &, httplib::Response &response) {
            // Two pieces with a pause between them, so libcurl delivers them separately.
            response.set_chunked_content_provider(
                "text/plain", [](std::size_t offset, httplib::DataSink &sink) {
                    // The offset counts the body bytes sent so far: the call at 0 sends 10000
                    // times 'a', the call at 10000 pauses and sends 10000 times 'b', and the call
                    // at 20000 ends the body.
                    if (offset >= 20000) {
                        sink.done();
                        return true;
                    }
                    if (offset > 0)
                        std::this_thread::sleep_for(100ms);
                    const std::string piece(10000, offset == 0 ? 'a' : 'b');
                    return sink.write(piece.data(), piece.size());
                });
        });
        // Sends one piece, then nothing at all for ten seconds.
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &response) {
            response.set_chunked_content_provider(
                "text/plain", [this](std::size_t offset, httplib::DataSink &sink) {
                    if (offset > 0) {
                        // 200 rounds of 50 ms make up the ten seconds. Checking stopping() in each
                        // round lets the handler give up early, so shutting the server down does
                        // not have to wait for the rest.
                        for (int i = 0; i < 200 && !mServer.stopping(); ++i)
                            std::this_thread::sleep_for(50ms);
                        return false;
                    }
                    return sink.write("x", 1);
                });
        });
        // A byte every 100 ms for four seconds: longer than the test's no-progress limit, but
        // always moving, with a wide margin for a busy machine.
        s.Get("/slow", [](const httplib::Request &, httplib::Response &response) {
            response.set_chunked_content_provider("text/plain",
                                                  [](std::size_t offset, httplib::DataSink &sink) {
                                                      // Each call sends one byte, so the offset is also
                                                      // the number of calls made: 40 calls at 100 ms each
                                                      // give the four seconds and a body of 40 characters.
                                                      if (offset >= 40) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      std::this_thread::sleep_for(100ms);
                                                      return sink.write("s", 1);
                                                  });
        });
        // The reply is fixed. Tests that use this route look at the request target the server
        // recorded in seen(), not at the response.
        s.Get("/echo", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("seen", "text/plain");
        });
        mServer.start();
    }

    void TearDown() override { Log::setSink(nullptr); }

    TestHttpServer mServer;
    std::vector<QString> mLog;
};

// One row of the reply table: the route to fetch, the allowEmpty argument to pass, and the
// expected return value and response text.
struct ReplyCase
{
    const char *path;
    bool allowEmpty;
    bool ok;
    // On success this is the body; on failure it is the error text, which comes back through the
    // same output parameter.
    QString response;
};

TEST_F(HttpClientTest, RepliesFollowTheErrorReplyRule)
{
    // The rows mark the edges of the rule: "ERROR:" and "Errors" both count as failures, so
    // neither case nor a following letter matters, while the shorter "err" is an ordinary reply.
    // "/empty" appears twice because allowEmpty alone decides its outcome.
    const ReplyCase cases[] = {
        {"/digits", false, true, "12345"},
        {"/error-caps", false, false, "ERROR: quota exceeded"},
        {"/errors", false, false, "Errors were found"},
        {"/err", false, true, "err"},
        {"/empty", true, true, ""},
        {"/empty", false, false, "Error: Empty content returned."},
        {"/not-utf8", false, false, "Error: Empty content returned."},
        {"/crlf", false, true, "line one\r\nline two\r\n"},
        {"/redirect", false, true, "moved body"},
        {"/big", false, true, QString(10000, 'a') + QString(10000, 'b')},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.path);
        QString response;
        EXPECT_EQ(HttpClient::sendGetRequest(mServer.url(c.path), response, c.allowEmpty), c.ok);
        EXPECT_EQ(response, c.response);
    }
}

TEST_F(HttpClientTest, HttpStatusesGiveTheirTextsAndLogLines)
{
    // Each status route sends a page of its own, so a match here also proves that the fixed text
    // replaces the server's body.
    const std::pair<int, QString> cases[] = {
        {400, "Error: Unintelligble request."},
        {404, "Error: Requested URL not found."},
        {405, "Error: Server does not support requested method."},
        {500, "Error: Unknown server error."},
        {502, "Error: Server request failed."},
        {503, "Error: Server capacity reached."},
    };
    for (const auto &[status, text] : cases) {
        SCOPED_TRACE(status);
        mLog.clear();
        QString response;
        // The password in the address must not reach the log.
        const QString url =
            mServer.url(QStringLiteral("/status/%1?login=a&password=hunter2").arg(status));
        EXPECT_FALSE(HttpClient::sendGetRequest(url, response, false));
        EXPECT_EQ(response, text);
        // ElementsAre demands exactly this one line, so an additional line containing the address
        // would fail the test too. That is why the log is cleared for every case.
        EXPECT_THAT(
            mLog,
            ElementsAre(QStringLiteral("[HttpClient] Http error: %1 (%2)").arg(status).arg(text)));
    }
}

TEST_F(HttpClientTest, NetworkFailuresCarryLibcurlsText)
{
    // Listening briefly obtains a port number that was free. Once the listener is closed nothing
    // accepts connections there, so the attempt is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    const std::pair<QString, CURLcode> cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/x").arg(refusedPort), CURLE_COULDNT_CONNECT},
        // Only http and https: neither local files nor other protocols.
        {"file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL},
        {"ftp://127.0.0.1/x", CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const auto &[url, code] : cases) {
        SCOPED_TRACE(url.toStdString());
        mLog.clear();
        QString response;
        EXPECT_FALSE(HttpClient::sendGetRequest(url, response, false));
        EXPECT_EQ(response, curlText(code));
        EXPECT_THAT(mLog, ElementsAre(QStringLiteral("[HttpClient] curl internal error: %1 %2")
                                          .arg(int(code))
                                          .arg(curlText(code))));
    }
}

TEST_F(HttpClientTest, AddressIsEscapedAsAWhole)
{
    QString response;
    EXPECT_TRUE(HttpClient::sendGetRequest(
        mServer.url(
            QStringLiteral("/echo?name=a b&x=é&y=%41%zz&q=\"<>|^`{}[]\\&r=;/:@&=+$,-_.!~*'()#f")),
        response, false))
        << response.toStdString();
    // "%41" is already a valid escape and stays, whereas "%zz" is not, so its percent sign becomes
    // "%25". The "#" turns into "%23" and is sent instead of starting a fragment. Separators such
    // as "&", "=" and "+" pass unchanged, so inserted values need queryValue first.
    EXPECT_EQ(mServer.seen().back().target,
              "/echo?name=a%20b&x=%C3%A9&y=%41%25zz&q=%22%3C%3E%7C%5E%60%7B%7D%5B%5D%5C"
              "&r=;/:@&=+$,-_.!~*'()%23f");
}

TEST_F(HttpClientTest, InsertedValuesCannotAddParameters)
{
    // The value holds characters that would split or alter a query, plus a literal "%20" that must
    // survive as text, hence "%2520".
    const QString value = QStringLiteral("p&ss=w+rd #%20é");
    EXPECT_EQ(HttpClient::queryValue(value), QStringLiteral("p%26ss%3Dw%2Brd%20%23%2520%C3%A9"));
    QString response;
    ASSERT_TRUE(HttpClient::sendGetRequest(
        mServer.url(QStringLiteral("/echo?password=") + HttpClient::queryValue(value)), response,
        false));
    // The target equals the queryValue result exactly: escaping the whole address afterwards
    // leaves existing escapes alone, so nothing is escaped twice.
    EXPECT_EQ(mServer.seen().back().target, "/echo?password=p%26ss%3Dw%2Brd%20%23%2520%C3%A9");
}

TEST_F(HttpClientTest, DownloadWritesTheBodyIntoTheFile)
{
    const QString path = TestEnvironment::root() + QStringLiteral("/big.txt");
    TestEnvironment::writeFile(path, "old content that must go, longer than nothing");
    // A leftover value shows that a successful download clears the response; the body goes only to
    // the file.
    QString response = QStringLiteral("stale");
    ASSERT_TRUE(HttpClient::downloadFile(mServer.url("/big"), response, path));
    EXPECT_EQ(response, QString());
    EXPECT_EQ(TestEnvironment::readFile(path), QByteArray(10000, 'a') + QByteArray(10000, 'b'));
}

TEST_F(HttpClientTest, DownloadFailures)
{
    const QString path = TestEnvironment::root() + QStringLiteral("/missing.txt");
    QString response;
    EXPECT_FALSE(HttpClient::downloadFile(mServer.url("/status/404"), response, path));
    EXPECT_EQ(response, QStringLiteral("Error: Requested URL not found."));
    // The file exists even though the download failed, so its presence alone does not tell a
    // caller that the transfer succeeded.
    EXPECT_TRUE(QFile::exists(path));

    // The address a server names for a download may not lead to a local file either.
    QString address;
    // Fetching the text succeeds, because the reply is plain content. Only using it as an address
    // is refused.
    ASSERT_TRUE(HttpClient::sendGetRequest(mServer.url("/file-path"), address, false));
    EXPECT_FALSE(HttpClient::downloadFile(address, response, path));
    EXPECT_EQ(response, curlText(CURLE_UNSUPPORTED_PROTOCOL));

    // Counted after the earlier requests, so any request made by the next call would show up as a
    // difference.
    const auto requests = mServer.seen().size();
    EXPECT_FALSE(HttpClient::downloadFile(mServer.url("/digits"), response,
                                          TestEnvironment::root() + "/no/such/folder/x"));
    EXPECT_EQ(response, QStringLiteral("Error: File opening failed."));
    EXPECT_EQ(mServer.seen().size(), requests) << "no request is made without a file";
}

TEST_F(HttpClientTest, OnlyATransferThatStopsMovingIsEnded)
{
    // The limit is set on the class, not on one transfer, so it applies to both requests below.
    // Three seconds is shorter than the whole of "/slow" but far longer than its 100 ms gaps, and
    // well below the ten seconds of silence in "/stall".
    CurlEasy::setNoProgressLimit(3s);
    QString response;
    EXPECT_TRUE(HttpClient::sendGetRequest(mServer.url("/slow"), response, false));
    EXPECT_EQ(response, QString(40, QLatin1Char('s')));
    EXPECT_FALSE(HttpClient::sendGetRequest(mServer.url("/stall"), response, false));
    // The one byte received before the stall is not returned; the timeout text takes its place.
    EXPECT_EQ(response, curlText(CURLE_OPERATION_TIMEDOUT));
    // Later tests in the same process would otherwise run with three seconds. The checks above are
    // EXPECT, not ASSERT, so this line is reached even when one fails.
    CurlEasy::setNoProgressLimit(60s);
}

TEST_F(HttpClientTest, FirstTransfersOnTwoThreadsInitialiseTheLibraryOnce)
{
    QString first, second;
    // Each thread writes to its own string, and "first" is read only after join, so the strings
    // need no lock.
    std::thread other([&] { HttpClient::sendGetRequest(mServer.url("/digits"), first, false); });
    HttpClient::sendGetRequest(mServer.url("/digits"), second, false);
    other.join();
    EXPECT_EQ(first, QStringLiteral("12345"));
    EXPECT_EQ(second, QStringLiteral("12345"));
    EXPECT_EQ(CurlEasy::globalInitResult(), 0);
}

} // namespace
