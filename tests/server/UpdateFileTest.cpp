// The update file: its grammar, the comparison of versions, where it lies on a host, and its
// download in the background against a real HTTP server on loopback.
#include "UpdateFile.h"
#include "CurlEasy.h"
#include "Log.h"
#include "QStringPrinter.h"
#include "TestHttpServer.h"
#include "UpdateFileDownload.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using Outcome = UpdateFile::Outcome;

namespace {

// The entry that the reading tests look for. Its letter case does not matter in the file, but the
// words do: "ZantMonitor Mac" is no match.
const QString kSignature = QStringLiteral("OmvoMonitor USB Mac");

// The fields left out of a row stay empty, which is what an entry must report for the parts it did
// not find.
struct ReadCase
{
    const char *what;
    QByteArray data;
    Outcome outcome;
    QString version = {};
    QString address = {};
    // False when the data is only the beginning of a file. A field that touches the last byte is
    // then not taken: "1.2" at the end could be the start of "1.2.1", so no version is reported.
    // In a whole file the end closes the field.
    bool whole = true;
};

TEST(UpdateFileRead, FindsTheEntryAfterTheFirstSignature)
{
    // Spaces, tabs, line ends and semicolons all separate fields, and any number of them may stand
    // in a row. The address keeps its query, as in "get?v=1.3&os=linux", and ends at the
    // semicolon. A version that was read is still reported when the address is missing or refused.
    // Data with a zero byte in it passes its length, since a plain literal would end at that byte.
    const ReadCase cases[] = {
        {"typical line", "OmvoMonitor USB Mac;1.2.1;http://example.org/omvo.tgz;\r\n",
         Outcome::Found, "1.2.1", "http://example.org/omvo.tgz"},
        {"among other products",
         "[products]\r\nZantMonitor Mac;9.9;http://z.example/\r\nOmvoMonitor USB Mac;1.3;"
         "https://o.example/get?v=1.3&os=linux;\r\n",
         Outcome::Found, "1.3", "https://o.example/get?v=1.3&os=linux"},
        {"the first of two entries",
         "OmvoMonitor USB Mac 1.4 http://first/\nOmvoMonitor USB Mac 1.5 http://second/\n",
         Outcome::Found, "1.4", "http://first/"},
        {"other letter case at the very start", "omvomonitor usb MAC;2.0;http://a.example/b",
         Outcome::Found, "2.0", "http://a.example/b"},
        {"no separator before the version", "OmvoMonitor USB Mac1.2.1;http://a.example/",
         Outcome::Found, "1.2.1", "http://a.example/"},
        {"tabs and line ends skipped before the fields",
         "OmvoMonitor USB Mac\t \r\n\t1.3\n\t\n http://a.example/", Outcome::Found, "1.3",
         "http://a.example/"},
        {"version and address keep their letter case",
         "OmvoMonitor USB Mac;1.3RC;HTTP://A.example/X", Outcome::Found, "1.3RC",
         "HTTP://A.example/X"},
        {"a letter outside ASCII in the version",
         "OmvoMonitor USB Mac;1.3\xce\xb2;http://a.example/", Outcome::Found,
         QString::fromUtf8("1.3\xce\xb2"), "http://a.example/"},
        {"binary before the entry",
         QByteArray("\xff\xfe\x00\x81", 4) + "OmvoMonitor USB Mac;1.3;"
                                             "http://a.example/",
         Outcome::Found, "1.3", "http://a.example/"},
        {"empty file", "", Outcome::NoSignature},
        {"binary file", QByteArray("\x00\x01\xff\xd8\xff\xe0OmvoMonitor\x00USB Mac", 24),
         Outcome::NoSignature},
        {"only the other variant's entry", "ZantMonitor Mac;1.3;http://z.example/\r\n",
         Outcome::NoSignature},
        {"signature at the very end",
         "ZantMonitor Mac;1.3;http://z.example/\r\nOmvoMonitor USB Mac", Outcome::NoVersion},
        {"signature followed only by separators", "OmvoMonitor USB Mac; ;\r\n", Outcome::NoVersion},
        {"entry ending after the version", "OmvoMonitor USB Mac;1.2.1", Outcome::NoAddress,
         "1.2.1"},
        {"entry ending after the version and separators", "OmvoMonitor USB Mac;1.2.1;\r\n",
         Outcome::NoAddress, "1.2.1"},
        {"a file address", "OmvoMonitor USB Mac;1.3;file:///home/user/.bashrc",
         Outcome::AddressNotWeb, "1.3", "file:///home/user/.bashrc"},
        {"a script address", "OmvoMonitor USB Mac;1.3;javascript:alert(1)", Outcome::AddressNotWeb,
         "1.3", "javascript:alert(1)"},
        {"an address without a host", "OmvoMonitor USB Mac;1.3;http:download",
         Outcome::AddressNotWeb, "1.3", "http:download"},
        // Only the beginning of a longer file: what runs up to the cut may be missing its end.
        {"cut inside the address",
         "OmvoMonitor USB Mac;1.2.1;http://a.example/omvo-1.2",
         Outcome::NoAddress,
         "1.2.1",
         {},
         false},
        {"cut inside the version", "OmvoMonitor USB Mac;1.2", Outcome::NoVersion, {}, {}, false},
        {"cut after the entry", "OmvoMonitor USB Mac;1.2.1;http://a.example/;\r\nZant",
         Outcome::Found, "1.2.1", "http://a.example/", false},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        const UpdateFile::Entry entry = UpdateFile::read(c.data, kSignature, c.whole);
        EXPECT_EQ(entry.outcome, c.outcome);
        EXPECT_EQ(entry.version, c.version);
        EXPECT_EQ(entry.address, c.address);
    }
}

TEST(UpdateFileRead, FaultsHaveTheirLogLines)
{
    // Builds an entry with the same version and address for each outcome, so the texts differ by
    // the outcome alone.
    const auto text = [](Outcome outcome) {
        return UpdateFile::faultText({outcome, "1.3", "file:///x"}, kSignature);
    };
    EXPECT_EQ(text(Outcome::NoSignature),
              "Cann not find \"OmvoMonitor USB Mac\" signature in the update file");
    EXPECT_EQ(text(Outcome::NoVersion), "Cann not find version in the update file");
    EXPECT_EQ(text(Outcome::NoAddress), "Cann not find URL in the update file");
    // The refused address has to appear in quotes; the rest of the wording is left open here.
    EXPECT_THAT(text(Outcome::AddressNotWeb).toStdString(), HasSubstr("\"file:///x\""));
    // An entry that was found has no fault, which shows as an empty text.
    EXPECT_TRUE(text(Outcome::Found).isEmpty());
}

TEST(UpdateFileVersions, AreComparedAsTexts)
{
    struct Case
    {
        const char *own, *offered;
        bool newer;
    };
    // The comparison goes character by character and not by number: "1.10" is not newer than
    // "1.9", because "1" comes before "9" at the third character. A text that continues the other
    // is newer, as "1.2.1" is after "1.2", and an equal one is not.
    const Case cases[] = {
        {"1.2", "1.2.1", true},  {"1.2.1", "1.2", false}, {"1.2", "1.2", false},
        {"1.9", "1.10", false},  {"1.10", "1.9", true},   {"1.0.0", "1.0.0a", true},
        {"1.0a", "1.0B", false}, // by character code: "B" comes before "a"
        {"", "0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.own) + " / " + c.offered);
        EXPECT_EQ(UpdateFile::isNewer(QLatin1String(c.own), QLatin1String(c.offered)), c.newer);
    }
}

TEST(UpdateFileAddress, IsTheFileOnTheHost)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"updates.example.org", "http://updates.example.org/drivers/osu.ini"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080/drivers/osu.ini"},
        {"https://updates.example.org/", "https://updates.example.org/drivers/osu.ini"},
        {"HTTP://u.example:81", "HTTP://u.example:81/drivers/osu.ini"},
    };
    for (const auto &[host, address] : cases)
        EXPECT_EQ(UpdateFile::addressOn(QLatin1String(host)), QLatin1String(address)) << host;
}

// Gives each test a fresh server with its routes already in place, a captured log, and download(),
// which turns the asynchronous result into a return value.
class UpdateFileDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lock lets lines arrive from another thread while the test reads them through log().
        Log::setSink([this](Log::Level, const QString &line) {
            std::lock_guard lock(mLogMutex);
            mLog.push_back(line.toStdString());
        });
        auto &s = mServer.server();
        const auto reply = [&s](const char *path, std::string body, int status = 200) {
            // Body and status are captured by copy, because the handler runs long after SetUp()
            // has returned.
            s.Get(path, [body, status](const httplib::Request &, httplib::Response &response) {
                response.status = status;
                response.set_content(body, "text/plain");
            });
        };
        reply("/drivers/osu.ini", kEntry);
        reply("/missing", "the server's own page", 404);
        // The boundary case: a file of just this size is still whole, and one byte more would not
        // be.
        reply("/exactly-the-limit", std::string(std::size_t(UpdateFile::kMaxBytes), 'x'));
        // The entry stands first, so the part kept up to the limit must begin with it.
        reply("/huge", kEntry + std::string(1 << 20, 'x'));
        s.Get("/moved", [](const httplib::Request &, httplib::Response &response) {
            response.status = 301;
            response.set_header("Location", "/drivers/osu.ini");
        });
        // Answers nothing until the test lets it go.
        s.Get("/silent", [this](const httplib::Request &, httplib::Response &response) {
            while (!mReleased.load() && !mServer.stopping())
                std::this_thread::sleep_for(10ms);
            response.set_content(kEntry, "text/plain");
        });
        mServer.start();
    }

    void TearDown() override
    {
        // Lets a /silent handler that still waits return.
        mReleased.store(true);
        // The sink holds a pointer to this fixture, so it has to go before the fixture does.
        Log::setSink(nullptr);
        // The limit is shared by the whole process, so a test that raised it would otherwise
        // change the ones after it.
        CurlEasy::setNoProgressLimit(60s);
    }

    // The download's result, delivered on this thread's event loop.
    UpdateFileDownload::Result download(const char *path)
    {
        return downloadFrom(mServer.url(QLatin1String(path)));
    }
    // Takes a full address, for those that do not lead to the test server. The callback writes to
    // locals by reference; the download is declared after them and so is destroyed first, even
    // when the wait times out.
    UpdateFileDownload::Result downloadFrom(const QString &address)
    {
        std::optional<UpdateFileDownload::Result> result;
        QThread *deliveredOn = nullptr;
        UpdateFileDownload download;
        download.start(address, [&](const UpdateFileDownload::Result &r) {
            result = r;
            deliveredOn = QThread::currentThread();
        });
        EXPECT_FALSE(result) << "delivered later, not from within start()";
        // Waiting this way runs the event loop, without which the result could not be delivered to
        // this thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
        // After a timeout this is an empty result, so the test goes on to fail by its expectations
        // instead of reading an optional without a value.
        return result.value_or(UpdateFileDownload::Result{});
    }

    std::vector<std::string> log()
    {
        std::lock_guard lock(mLogMutex);
        return mLog;
    }

    static inline const std::string kEntry = "OmvoMonitor USB Mac;1.2.1;http://a.example/;\r\n";
    std::atomic<bool> mReleased{false};
    std::mutex mLogMutex;
    std::vector<std::string> mLog;
    // Declared last and so destroyed first: its thread is joined while mReleased, which the
    // /silent handler reads, still exists.
    TestHttpServer mServer;
};

TEST_F(UpdateFileDownloadTest, TheWholeFileArrivesWithoutACachedCopy)
{
    const UpdateFileDownload::Result result = download("/drivers/osu.ini");
    EXPECT_TRUE(result.ok) << result.failure;
    EXPECT_TRUE(result.whole);
    EXPECT_EQ(result.data.toStdString(), kEntry);
    const auto seen = mServer.seen();
    // Exactly one request: the file is fetched without a probe before it or a repeat after it. The
    // assertion also guards the reads of seen[0] below.
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/drivers/osu.ini");
    const auto cacheControl = seen[0].headers.find("Cache-Control");
    ASSERT_NE(cacheControl, seen[0].headers.end());
    // Asks caches on the way to check with the server before they answer, so that an old copy does
    // not hide a new version.
    EXPECT_EQ(cacheControl->second, "no-cache");
}

TEST_F(UpdateFileDownloadTest, ARedirectIsFollowed)
{
    // The Location there is a path without a host, so the client has to resolve it against the
    // address it asked for.
    const UpdateFileDownload::Result result = download("/moved");
    EXPECT_TRUE(result.ok) << result.failure;
    EXPECT_EQ(result.data.toStdString(), kEntry);
}

TEST_F(UpdateFileDownloadTest, AHugeFileIsReadOnlyToTheLimit)
{
    const UpdateFileDownload::Result huge = download("/huge");
    EXPECT_TRUE(huge.ok) << huge.failure;
    // Being cut is reported through this flag while ok stays true. It has the same meaning as the
    // last argument of UpdateFile::read().
    EXPECT_FALSE(huge.whole);
    ASSERT_EQ(huge.data.size(), UpdateFile::kMaxBytes);
    EXPECT_TRUE(huge.data.startsWith(QByteArray::fromStdString(kEntry)));

    const UpdateFileDownload::Result limit = download("/exactly-the-limit");
    EXPECT_TRUE(limit.ok) << limit.failure;
    EXPECT_TRUE(limit.whole);
    EXPECT_EQ(limit.data.size(), UpdateFile::kMaxBytes);
    // Stopping at the limit is no failure, and not logged as one.
    EXPECT_THAT(log(), Not(Contains(HasSubstr("error"))));
}

TEST_F(UpdateFileDownloadTest, AFailureComesBackAsTheClientsTextAndLogLine)
{
    const UpdateFileDownload::Result missing = download("/missing");
    EXPECT_FALSE(missing.ok);
    // The server's page for the 404 must not come back as if it were the update file.
    EXPECT_TRUE(missing.data.isEmpty());
    EXPECT_EQ(missing.failure, "Error: Requested URL not found.");
    EXPECT_THAT(log(), Contains("[HttpClient] Http error: 404 (Error: Requested URL not found.)"));

    // On a Unix system this file exists and is readable, so a client that accepted file addresses
    // would succeed here.
    const UpdateFileDownload::Result notWeb = downloadFrom(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(notWeb.ok);
    EXPECT_TRUE(notWeb.data.isEmpty());
    EXPECT_THAT(notWeb.failure.toStdString(), HasSubstr("Error: Internal error ("));
}

TEST_F(UpdateFileDownloadTest, GoingAwayEndsADownloadThatStillWaits)
{
    // A download left waiting for the server's 600 s limit would keep this test past its own.
    CurlEasy::setNoProgressLimit(600s);
    // Lives outside the block, so a callback that came after the download's end would still have a
    // valid place to write.
    bool delivered = false;
    {
        UpdateFileDownload download;
        download.start(mServer.url(QStringLiteral("/silent")),
                       [&](const UpdateFileDownload::Result &) { delivered = true; });
        // The request is recorded before its handler runs, so from here on the download is under
        // way and the server holds back the answer. Leaving the block then destroys it in the
        // middle of its wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mServer.seen().empty(); }, 30000));
    }
    // Only now may the server answer. Running the event loop afterwards gives a result that was
    // still queued its chance to arrive, which the last expectation would catch.
    mReleased.store(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
