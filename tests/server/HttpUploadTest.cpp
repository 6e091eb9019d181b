// HttpUpload against a real HTTP server on loopback: the four queries, the one "sendfile" part
// with the file's bytes, reply collection and failures.
#include "HttpUpload.h"
#include "HttpClient.h"
#include "Log.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <curl/curl.h>
#include <gmock/gmock.h>

#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Each test gets a fresh fixture: a server on loopback whose POST handler records the multipart
// files and answers with mStatus and mReply, a small file to upload, and a log sink that gathers
// lines. A test sets mStatus or mReply before it uploads, because the handler reads them on a
// server thread while uploadFileInternal() waits for the reply. Afterwards it compares the
// returned text, the request the server saw, mFiles and mLog.
class HttpUploadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Log::setSink([this](Log::Level, const QString &line) { mLog.push_back(line); });
        mServer.server().Post(kEndpoint, [this](const httplib::Request &request,
                                                httplib::Response &response) {
            {
                // The handler runs on a server thread and the test reads mFiles on its own, so
                // both take the lock.
                std::lock_guard lock(mFilesMutex);
                mFiles = request.files;
            }
            if (mStatus != 200)
                response.status = mStatus;
            // The reply in two pieces, so that the upload has to collect them.
            const std::string reply = mReply;
            // httplib calls the provider after this handler has returned, again and again, with
            // offset as the number of bytes written so far. The lambda therefore holds its own
            // copy of the reply.
            response.set_chunked_content_provider(
                "text/plain", [reply](std::size_t offset, httplib::DataSink &sink) {
                    // An empty reply ends here on the first call, with no bytes sent.
                    if (offset >= reply.size()) {
                        sink.done();
                        return true;
                    }
                    // The first call sends half, rounded down, and the second the rest: 21
                    // characters go as 10 and 11, and the third call, at offset 21, finishes.
                    const std::size_t half = offset == 0 ? reply.size() / 2 : reply.size() - offset;
                    // The pause keeps the second piece from arriving together with the first.
                    if (offset > 0)
                        std::this_thread::sleep_for(50ms);
                    return sink.write(reply.data() + offset, half);
                });
        });
        mServer.start();
        // The length is given because the text has a NUL after "ID3", where a plain C string would
        // end. The 17 bytes are 16 characters and the literal's closing NUL.
        mPart = TestEnvironment::writeFile(TestEnvironment::root() + "/take 1.part3.mp3",
                                           QByteArray("ID3\0\x01\x02part bytes", 17));
    }

    // The sink holds a pointer to this fixture, so it must go before the fixture does.
    void TearDown() override { Log::setSink(nullptr); }

    QString endpoint() const { return mServer.url(QString::fromLatin1(kEndpoint)); }

    static constexpr const char *kEndpoint = "/omvomonitorserver/go.aspx";
    TestHttpServer mServer;
    QString mPart;
    int mStatus = 200;
    std::string mReply = "http://host/rec.aspx?id=1&code=2";
    std::vector<QString> mLog;
    std::mutex mFilesMutex;
    httplib::MultipartFormDataMap mFiles; // of the last upload
};

struct QueryCase
{
    const char *name;
    bool partMode;
    bool last;
    // Unused for a whole file, where setRealFile() isn't called.
    int blockNumber;
    std::string query;
};

TEST_F(HttpUploadTest, SendsTheQueryOfItsModeAndOneFilePart)
{
    // Part 0 carries the UserID and later parts don't. Being first outweighs being last: a part 0
    // that is also last has neither status=last nor duration.
    const QueryCase cases[] = {
        {"whole file", false, false, -1, "?mode=upl_rec&userid=42&duration=17"},
        {"first part", true, false, 0,
         "?mode=upl_rec_part&UserID=42&filename=take%201.mp3&num=0&guid=G-1"},
        {"first part, also last", true, true, 0,
         "?mode=upl_rec_part&UserID=42&filename=take%201.mp3&num=0&guid=G-1"},
        {"middle part", true, false, 3, "?mode=upl_rec_part&filename=take%201.mp3&num=3&guid=G-1"},
        {"last part", true, true, 5,
         "?mode=upl_rec_part&filename=take%201.mp3&num=5&status=last&duration=17&guid=G-1"},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.name);
        HttpUpload upload;
        // In part mode this name only goes into the query's filename; the bytes and the form's
        // file name come from the path given to setRealFile().
        upload.initWithURL(endpoint(), "42", c.partMode ? QStringLiteral("take 1.mp3") : mPart, 17);
        if (c.partMode)
            upload.setRealFile(mPart, "G-1", c.last, c.blockNumber);
        EXPECT_EQ(upload.uploadFileInternal(), QString::fromStdString(mReply));

        const auto seen = mServer.seen().back();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.target, kEndpoint + c.query);
        EXPECT_EQ(seen.headers.find("User-Agent")->second, "My User Agent v1.0");
        std::lock_guard lock(mFilesMutex);
        // Ends the test on an empty map, before begin() is dereferenced below.
        ASSERT_EQ(mFiles.size(), 1u);
        const httplib::MultipartFormData &part = mFiles.begin()->second;
        EXPECT_EQ(part.name, "sendfile");
        EXPECT_EQ(part.filename, "take 1.part3.mp3");
        EXPECT_EQ(part.content_type, "application/octet-stream");
        EXPECT_EQ(part.content, std::string("ID3\0\x01\x02part bytes", 17));
    }
}

TEST_F(HttpUploadTest, InsertedValuesArePercentEncoded)
{
    // Unencoded, this user id would add a second mode to the query, and the name's "#" would cut
    // off the rest as a fragment.
    HttpUpload upload;
    upload.initWithURL(endpoint(), "7&mode=del_rec", "a&b=c+d #.mp3", 1);
    upload.setRealFile(mPart, "x y", false, 0);
    upload.uploadFileInternal();
    EXPECT_EQ(mServer.seen().back().target,
              std::string(kEndpoint) + "?mode=upl_rec_part&UserID=7%26mode%3Ddel_rec"
                                       "&filename=a%26b%3Dc%2Bd%20%23.mp3&num=0&guid=x%20y");
}

TEST_F(HttpUploadTest, ErrorRepliesAndEmptyRepliesAreReturnedAsTheyAre)
{
    for (const std::string reply : {"eRRor: account closed", ""}) {
        mReply = reply;
        HttpUpload upload;
        upload.initWithURL(endpoint(), "42", mPart, 3);
        EXPECT_EQ(upload.uploadFileInternal(), QString::fromStdString(reply));
    }
}

TEST_F(HttpUploadTest, Status503GivesItsTextAndLogLine)
{
    // The handler still sends mReply as the body, so the expected text shows that the status
    // decides the result.
    mStatus = 503;
    HttpUpload upload;
    upload.initWithURL(endpoint(), "42", mPart, 3);
    EXPECT_EQ(upload.uploadFileInternal(), QStringLiteral("Error: Server capacity reached."));
    EXPECT_THAT(mLog, ElementsAre(QStringLiteral(
                          "[HttpUpload] Http error: 503 (Error: Server capacity reached.)")));
}

TEST_F(HttpUploadTest, UnreadableFileEndsWithLibcurlsReadError)
{
    HttpUpload upload;
    upload.initWithURL(endpoint(), "42", TestEnvironment::root() + "/gone.mp3", 3);
    // The wording comes from libcurl itself, so the test holds whatever text its version has for
    // this error.
    const QString expected = QStringLiteral("Error: Internal error (%1).")
                                 .arg(QString::fromUtf8(curl_easy_strerror(CURLE_READ_ERROR)));
    EXPECT_EQ(upload.uploadFileInternal(), expected);
    // The line has the numeric code and then the whole returned text, "Error:" included;
    // ElementsAre also demands that nothing else was logged.
    EXPECT_THAT(mLog, ElementsAre(QStringLiteral("[HttpUpload] curl internal error: %1 %2")
                                      .arg(int(CURLE_READ_ERROR))
                                      .arg(expected)));
}

} // namespace
