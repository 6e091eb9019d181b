// The record-and-upload worker on a capture file that the test writes as capture would, against
// the project's test server on loopback, which keeps every part it receives.
#include "RecAndUploadWorker.h"
#include "AiffCaptureFile.h"
#include "CurlEasy.h"
#include "Encoders.h"
#include "Mp3Info.h"
#include "Mp3Stream.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Worker = RecAndUploadWorker;

namespace {

constexpr size_t kBuffer = 32768; // frames of one capture buffer

// Waits until done() holds; the test's time limit ends a hang.
void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        std::this_thread::sleep_for(5ms);
}

// The capture file as capture writes it, heard by the worker: a tone, buffer by buffer.
class Capture
{
public:
    Capture(const QString &path, uint32_t rate, const Worker &worker)
        : mFile(0, {worker.captureListener()}), mRate(rate)
    {
        EXPECT_EQ(mFile.create(QFile::encodeName(path), rate, 1 << 20), 0);
    }
    void write(size_t frames)
    {
        std::vector<float> samples(frames);
        for (float &sample : samples)
            sample =
                0.3f * std::sin(2.0f * float(M_PI) * 440.0f * float(mWritten++) / float(mRate));
        ASSERT_EQ(mFile.write(samples.data(), frames), 0);
    }
    void close() { mFile.close(); }

private:
    AiffCaptureFile mFile;
    uint32_t mRate;
    uint64_t mWritten = 0;
};

// A sharing server that keeps the parts and answers each as answer() says (the default: any
// text, and a link for the last part or a whole upload).
class PartServer : public TestHttpServer
{
public:
    struct Part
    {
        std::string mode, num, status, guid, duration, userId, authorization;
        std::string body;
    };
    std::function<std::string(const Part &part, int seenBefore)> answer;

    PartServer()
    {
        server().Post("/omvomonitorserver/go.aspx", [this](const httplib::Request &request,
                                                           httplib::Response &response) {
            Part part{request.get_param_value("mode"),
                      request.get_param_value("num"),
                      request.get_param_value("status"),
                      request.get_param_value("guid"),
                      request.get_param_value("duration"),
                      request.get_param_value("userid") + request.get_param_value("UserID"),
                      request.get_header_value("Authorization"),
                      request.get_file_value("sendfile").content};
            int before = 0;
            {
                std::lock_guard lock(mMutex);
                for (const Part &p : mParts)
                    before += p.num == part.num && p.mode == part.mode;
                mParts.push_back(part);
            }
            std::string reply = answer ? answer(part, before) : std::string();
            if (reply.empty())
                reply = part.mode == "upl_rec" || part.status == "last"
                            ? "http://h/rec.aspx?id=7&code=8"
                            : "ok";
            if (reply != "<stall>") {
                response.set_content(reply, "text/plain");
                return;
            }
            while (!stopping() && !mReleased)
                std::this_thread::sleep_for(10ms);
            response.set_content("http://h/rec.aspx?id=7&code=8", "text/plain");
        });
        start();
    }
    std::vector<Part> parts()
    {
        std::lock_guard lock(mMutex);
        return mParts;
    }
    size_t count() { return parts().size(); }
    void release() { mReleased = true; }

private:
    std::mutex mMutex;
    std::vector<Part> mParts;
    std::atomic<bool> mReleased{false};
};

class RecAndUploadWorkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = TestEnvironment::makeFolder(QStringLiteral("takes"));
        mCapturePath = mFolder + QStringLiteral("/_temporary.aiff");
        mTotalPath = mFolder + QStringLiteral("/vm1.mp3");
        Worker::setRetryPauses(10ms, 3);
    }

    std::unique_ptr<Worker> start()
    {
        Worker::Callbacks callbacks;
        callbacks.uploadFailed = [this](const QString &failure) {
            std::lock_guard lock(mMutex);
            mFailures << failure;
        };
        return std::make_unique<Worker>(mTotalPath,
                                        Worker::Account{mServer.host(), QStringLiteral("42"),
                                                        QStringLiteral("alice"),
                                                        QStringLiteral("pw1")},
                                        std::move(callbacks));
    }
    QStringList failures()
    {
        std::lock_guard lock(mMutex);
        return mFailures;
    }
    // Part files beside the take's file.
    QStringList leftOverParts() const
    {
        return QDir(mFolder).entryList({QStringLiteral("vm1_*.mp3")});
    }
    QByteArray total() const
    {
        QFile file(mTotalPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    PartServer mServer;
    QString mFolder;
    QString mCapturePath;
    QString mTotalPath;
    std::mutex mMutex;
    QStringList mFailures;
};

struct ConvertCase
{
    std::vector<int16_t> in;
    std::vector<int16_t> out;
};

TEST(QuarterRate, MeansOfFourTruncatedTowardZero)
{
    const ConvertCase cases[] = {
        {{1, 2, 3, -7}, {0}},
        {{-1, -2, -3, -3}, {-2}},
        {{4, 4, 4, 4, 8, 8, 8, 8, 1, 1}, {4, 8}}, // the last two are not used
        {{32767, 32767, 32767, 32767, -32768, -32768, -32768, -32768}, {32767, -32768}},
        {{1, 1, 1}, {}},
    };
    for (const ConvertCase &c : cases) {
        std::vector<int16_t> out(c.in.size() / 4);
        Mp3Stream::quarterRate(c.in.data(), c.in.size(), out.data());
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(RecAndUploadWorkerTest, TakeShorterThanABufferGoesAsOneOrdinaryUpload)
{
    // Capture writes the only, partial buffer at the stop: less than a part, it waits for the
    // finish.
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(20000);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd();

    const Worker::Result result = worker->result();
    EXPECT_EQ(result.message, QStringLiteral("http://h/rec.aspx?id=7&code=8"));
    EXPECT_FALSE(result.exitWithError);
    EXPECT_EQ(result.fileName, mTotalPath);
    const auto parts = mServer.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].mode, "upl_rec");
    EXPECT_EQ(parts[0].duration, "0") << "under a second";
    EXPECT_EQ(parts[0].body, total().toStdString()) << "the whole take, tagged";
    EXPECT_EQ(parts[0].authorization, "Basic YWxpY2U6cHcx");
    EXPECT_TRUE(leftOverParts().isEmpty());
}

TEST_F(RecAndUploadWorkerTest, PartsFollowTheCaptureAndJoinIntoTheTakesFile)
{
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    for (size_t k = 1; k <= 3; ++k) {
        capture.write(kBuffer);
        waitUntil([&] { return mServer.count() >= k; });
    }
    capture.write(kBuffer / 3);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd();

    const auto parts = mServer.parts();
    ASSERT_EQ(parts.size(), 4u);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].mode, "upl_rec_part");
        EXPECT_EQ(parts[i].num, std::to_string(i));
        EXPECT_EQ(parts[i].guid, parts[0].guid);
        EXPECT_EQ(parts[i].status, i == 3 ? "last" : "");
        EXPECT_EQ(parts[i].authorization, "Basic YWxpY2U6cHcx") << "each part is the owner's";
        joined += parts[i].body;
    }
    EXPECT_EQ(parts[0].guid.size(), 36u);
    EXPECT_EQ(parts[3].duration, "2");
    EXPECT_EQ(QString::fromStdString(parts[0].userId), QStringLiteral("42"));
    // The parts join into the take's file, byte for byte.
    EXPECT_TRUE(QByteArray::fromStdString(joined) == total());
    EXPECT_EQ(GetMp3FileDuration(QFile::encodeName(mTotalPath).constData()), 2u);
    EXPECT_TRUE(leftOverParts().isEmpty());
}

// At another rate the shared converter makes the stream; it is then byte for byte the file the
// Save mode makes of the capture file: no sample lost or added, the capture header not encoded.
TEST_F(RecAndUploadWorkerTest, TakeAtAnotherRateIsTheSavedTakeByteForByte)
{
    const auto worker = start();
    Capture capture(mCapturePath, 48000, *worker);
    capture.write(kBuffer);
    waitUntil([&] { return mServer.count() >= 1; });
    // More than the encoder's buffer takes at once arrives in one pass.
    capture.write(300000);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd();

    const QString saved = mFolder + QStringLiteral("/saved.mp3");
    ASSERT_EQ(encode_file_to_mp3(QFile::encodeName(mCapturePath).constData(),
                                 QFile::encodeName(saved).constData()),
              0);
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(savedFile.readAll() == total());
}

TEST_F(RecAndUploadWorkerTest, FinishAfterEverythingWasSentEndsWithTheEncodersRemainder)
{
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(kBuffer);
    capture.close();
    waitUntil([&] { return mServer.count() >= 1; });
    worker->request(Worker::Finish);
    worker->waitForEnd();
    const auto parts = mServer.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].status, "last");
    EXPECT_FALSE(parts[1].body.empty()) << "the flushed remainder";
    EXPECT_EQ(worker->result().message, QStringLiteral("http://h/rec.aspx?id=7&code=8"));
}

TEST_F(RecAndUploadWorkerTest, AbortDeletesTheTakesFileAndSendsNoMore)
{
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(kBuffer);
    waitUntil([&] { return mServer.count() >= 1; });
    worker->request(Worker::Abort);
    worker->waitForEnd();
    capture.write(kBuffer);
    EXPECT_FALSE(QFile::exists(mTotalPath));
    EXPECT_FALSE(worker->result().message);
    EXPECT_FALSE(worker->result().fileName);
    EXPECT_EQ(mServer.count(), 1u);
    EXPECT_TRUE(failures().isEmpty());
}

struct RefusalCase
{
    const char *name;
    const char *reply; // to the first try of the second part
    bool final;        // the sending ends (else the part is tried again)
};

class Refusals : public RecAndUploadWorkerTest, public testing::WithParamInterface<RefusalCase>
{
};

// A server's error text ends the sending; a network failure is tried again. Either way the take
// is completed into its file.
TEST_P(Refusals, RefusedPartStopsTheSendingButNotTheTake)
{
    const RefusalCase &c = GetParam();
    CurlEasy::setNoProgressLimit(1s);
    mServer.answer = [&c](const PartServer::Part &part, int before) {
        return part.num == "1" && before == 0 ? std::string(c.reply) : std::string();
    };
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    for (size_t k = 1; k <= 2; ++k) {
        capture.write(kBuffer);
        waitUntil([&] { return mServer.count() >= k + (c.final ? 0 : k - 1); });
    }
    if (c.final)
        waitUntil([&] { return !failures().isEmpty(); });
    // Less than a part: it goes with the finish, whenever the worker wakes.
    capture.write(kBuffer - 1);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd();
    CurlEasy::setNoProgressLimit(60s);

    const Worker::Result result = worker->result();
    EXPECT_EQ(result.fileName, mTotalPath) << "the take is kept";
    EXPECT_EQ(GetMp3FileDuration(QFile::encodeName(mTotalPath).constData()), 2u);
    if (c.final) {
        EXPECT_EQ(failures(), QStringList{QString::fromUtf8(c.reply)});
        EXPECT_TRUE(result.exitWithError);
        EXPECT_EQ(result.message, QString::fromUtf8(c.reply));
        EXPECT_EQ(mServer.count(), 2u) << "nothing more is sent";
    } else {
        EXPECT_TRUE(failures().isEmpty());
        EXPECT_FALSE(result.exitWithError);
        EXPECT_EQ(result.message, QStringLiteral("http://h/rec.aspx?id=7&code=8"));
        const auto parts = mServer.parts();
        ASSERT_EQ(parts.size(), 4u);
        EXPECT_EQ(parts[1].body, parts[2].body) << "the same part again";
    }
    EXPECT_TRUE(leftOverParts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Refusals,
    testing::Values(RefusalCase{"server_error_text", "Error: Quota exceeded.", true},
                    RefusalCase{"stalled_then_working", "<stall>", false}),
    [](const testing::TestParamInfo<RefusalCase> &instance) { return instance.param.name; });

TEST_F(RecAndUploadWorkerTest, ATakeThatCapturedNothingEndsAtOnceWithoutAFile)
{
    const auto worker = start(); // no capture at all
    worker->request(Worker::Finish);
    worker->waitForEnd();
    EXPECT_TRUE(worker->result().exitWithError);
    EXPECT_FALSE(worker->result().fileName);
    EXPECT_FALSE(QFile::exists(mTotalPath));
    EXPECT_EQ(mServer.count(), 0u);
}

TEST_F(RecAndUploadWorkerTest, KeepingLocallyEndsAStalledLastPartWithTheTakeComplete)
{
    mServer.answer = [](const PartServer::Part &part, int) {
        return part.status == "last" ? std::string("<stall>") : std::string();
    };
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(kBuffer);
    waitUntil([&] { return mServer.count() >= 1; });
    capture.write(kBuffer);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd([this] { return mServer.count() >= 2; });

    const Worker::Result result = worker->result();
    EXPECT_TRUE(result.keptLocally);
    EXPECT_FALSE(result.exitWithError);
    EXPECT_EQ(result.fileName, mTotalPath);
    EXPECT_GT(GetMp3FileDuration(QFile::encodeName(mTotalPath).constData()), 0u);
    mServer.release();
}

// An abort ends a part that is under way at once: the stop of a too-short or unplugged take
// never waits for a server that does not answer.
TEST_F(RecAndUploadWorkerTest, AbortEndsAStalledPartAtOnce)
{
    mServer.answer = [](const PartServer::Part &, int) { return std::string("<stall>"); };
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(kBuffer);
    waitUntil([&] { return mServer.count() >= 1; });
    const auto aborted = std::chrono::steady_clock::now();
    worker->request(Worker::Abort);
    worker->waitForEnd();
    // Well short of curl's own limit for a transfer that makes no progress.
    const auto took = std::chrono::steady_clock::now() - aborted;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000)
        << "milliseconds from the abort to the worker's end";
    EXPECT_FALSE(QFile::exists(mTotalPath));
    EXPECT_TRUE(failures().isEmpty()) << "an aborted take reports nothing";
    EXPECT_EQ(mServer.count(), 1u) << "ended while the server still held the part";
    mServer.release();
}

// The take's file is new: a file that already has its name (a take of the same second, a file
// of the user's) is left as it is, and the take ends without a file rather than replacing it.
TEST_F(RecAndUploadWorkerTest, TakeNeverReplacesAFileOfItsName)
{
    const QByteArray before = "a recording of the user's";
    TestEnvironment::writeFile(mTotalPath, before);
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(kBuffer);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd();
    EXPECT_EQ(total(), before);
    EXPECT_TRUE(worker->result().exitWithError);
    EXPECT_FALSE(worker->result().fileName);
    EXPECT_EQ(mServer.count(), 0u);
}

struct LastReplyCase
{
    const char *name;
    const char *reply;
    bool isLink;
};

class LastReplies : public RecAndUploadWorkerTest, public testing::WithParamInterface<LastReplyCase>
{
};

// The reply to the last part is pasted and opened: only a single web address is a link; any
// other reply fails the upload and keeps the take.
TEST_P(LastReplies, OnlyAWebAddressIsTheLink)
{
    const LastReplyCase &c = GetParam();
    mServer.answer = [&c](const PartServer::Part &part, int) {
        return part.status == "last" ? std::string(c.reply) : std::string();
    };
    const auto worker = start();
    Capture capture(mCapturePath, 44100, *worker);
    capture.write(kBuffer);
    waitUntil([&] { return mServer.count() >= 1; });
    capture.write(kBuffer);
    capture.close();
    worker->request(Worker::Finish);
    worker->waitForEnd();

    const Worker::Result result = worker->result();
    EXPECT_EQ(result.fileName, mTotalPath) << "the take is kept either way";
    if (c.isLink) {
        EXPECT_EQ(result.link(), QString::fromUtf8(c.reply));
    } else {
        EXPECT_FALSE(result.link());
        ASSERT_TRUE(result.message);
        EXPECT_TRUE(result.message->startsWith(QStringLiteral("Error: ")))
            << result.message->toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LastReplies,
    testing::Values(LastReplyCase{"link", "https://h/rec.aspx?id=7&code=8", true},
                    LastReplyCase{"two_lines", "http://h/rec.aspx?id=7\nrm -rf ~", false},
                    LastReplyCase{"script", "javascript:alert(1)", false},
                    LastReplyCase{"not_an_address", "ok", false},
                    LastReplyCase{"server_error", "Error: Quota exceeded.", false}),
    [](const testing::TestParamInfo<LastReplyCase> &instance) { return instance.param.name; });

} // namespace
