// The login state and the server operations on recordings, against kwibbel-server and the
// project's test server on loopback, with the password in a private keyring.
#include "AccountSettings.h"
#include "KwibbelServerProcess.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"
#include "RecordingSharing.h"
#include "RecordingsFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestHttpServer.h"
#include "WaitPanel.h"
#include "WorkCancel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Path shared by the scripted routes and the expected request targets; the operation is told apart
// by the "mode" query value, not by the path.
const QString kEndpoint = QStringLiteral("/omvomonitorserver/go.aspx");

// UTF-8 bytes as std::string, the type the gmock matchers StartsWith and HasSubstr and the httplib
// routes work with.
std::string text(const QString &value)
{
    return value.toStdString();
}

// A port on 127.0.0.1 that nothing listens on.
QString closedHost()
{
    QTcpServer probe;
    // Without a port argument the system picks a free one. The probe closes when the function
    // returns, after its number has gone into the text, so a connection to that port is refused.
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

// Waits, with the event loop running, until done() holds (the test's time limit ends a hang).
template <typename Done> void waitUntil(Done done)
{
    while (!done()) {
        // Results that arrive as events on this thread can only be delivered while events are
        // processed; the short sleep below keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Fixture with a running kwibbel-server that knows alice/pw1 and with settings that name this
// account. Nobody is logged in after SetUp(): a test that needs a login calls loginProcess()
// itself.
class SharingTest : public RecordingsFolderTest
{
protected:
    void SetUp() override
    {
        RecordingsFolderTest::SetUp();
        PasswordStore::shared().setPassword(QString());
        // The id given here is what a login as alice must yield, so the tests compare against it
        // instead of a fixed number.
        mUserId = mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        mKwibbel.start();
        storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    }

    // The calls recorded so far, as a copy. They add up over a test, so an unchanged count after a
    // further step means that this step showed nothing.
    QList<ScriptedDialogs::Call> alerts() const { return mDialogs.calls; }

    // What an operation of the sharing reported, once it has (20 s at most).
    static bool ended(const std::function<void(RecordingSharing::Done)> &operation)
    {
        // Shared with the callback, so that a report arriving after the time limit still writes to
        // living memory. The optional keeps "not reported yet" apart from "reported false".
        const auto result = std::make_shared<std::optional<bool>>();
        operation([result](bool ok) { *result = ok; });
        // qWaitFor runs the event loop, which lets an operation report through it. After the time
        // limit the test is marked as failed and the operation counts as unsuccessful.
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result->has_value(); }, 20000))
            << "the operation never reported its end";
        return result->value_or(false);
    }
    bool upload(const OmvoRecordingPtr &rec, bool showPreview)
    {
        // Capturing by reference is enough here, because ended() calls this lambda before it
        // returns.
        return ended([&](RecordingSharing::Done done) {
            mSharing.uploadFile(rec, showPreview, std::move(done));
        });
    }
    bool removeUpload(const OmvoRecordingPtr &rec)
    {
        return ended(
            [&](RecordingSharing::Done done) { mSharing.deleteUploadFile(rec, std::move(done)); });
    }
    bool fetchTitle(const OmvoRecordingPtr &rec)
    {
        return ended(
            [&](RecordingSharing::Done done) { mSharing.extractRecTitle(rec, std::move(done)); });
    }
    void browse(const OmvoRecordingPtr &rec)
    {
        // showBrowser() tells its end without a result, so the adapter reports true; ended()
        // serves here just to wait, and its value is dropped.
        ended([&](RecordingSharing::Done done) {
            mSharing.showBrowser(*rec, [done] { done(true); });
        });
    }

    // A recording of the recordings folder, as the list holds it.
    OmvoRecordingPtr listed(const QString &name)
    {
        const QString path = file(name);
        recordings().refresh();
        return recordings().containFile(path, nullptr);
    }

    // The order of these members matters: mLogin takes mDialogs, and mSharing takes both. They are
    // built from top to bottom and destroyed in reverse, so no member outlives one it was given.
    KwibbelServerProcess mKwibbel;
    QString mUserId;
    ScriptedDialogs mDialogs;
    OmvoLoginController mLogin{mDialogs, WaitPanel::inPlace()};
    RecordingSharing mSharing{recordings(), mLogin, mDialogs, WaitPanel::inPlace()};
};

TEST_F(SharingTest, LoginKeepsTheUserIdAndAccountOfTheLastSuccessUntilTheNextAttempt)
{
    // With the in-place panel the login has finished when the call returns, so the state can be
    // read right after it. The argument chooses whether a failure is shown, as the two
    // wrong-password attempts below demonstrate.
    mLogin.loginProcess(true);
    ASSERT_EQ(mLogin.getUserId(), mUserId);
    EXPECT_EQ(mLogin.getServer(), mKwibbel.host());
    EXPECT_EQ(mLogin.getLogin(), QStringLiteral("alice"));
    EXPECT_EQ(mLogin.getPassword(), QStringLiteral("pw1"));

    // A change of the settings alone logs nobody out.
    storeAccount(closedHost(), QStringLiteral("bob"), QStringLiteral("x"));
    EXPECT_TRUE(mLogin.isLoggedIn());

    // The host is right and the password wrong, so the attempt gets a reply that refuses it. It
    // ends the login, yet the getters keep the account of the last success: "pw1", not "wrong".
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("wrong"));
    mLogin.loginProcess(false);
    EXPECT_FALSE(mLogin.isLoggedIn());
    EXPECT_TRUE(alerts().isEmpty()) << "a login without a window shows nothing";
    EXPECT_EQ(mLogin.getServer(), mKwibbel.host());
    EXPECT_EQ(mLogin.getPassword(), QStringLiteral("pw1"));

    // The same failing login, now with a window. One alert in total proves both that this attempt
    // showed one and that the silent attempt before it did not.
    mLogin.loginProcess(true);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Error"));
    EXPECT_THAT(text(alerts()[0].message), StartsWith("Error: "));
}

// One row of the login table: the account to store and the outcome to expect. The host is a
// keyword where the real text is known only at run time, since the servers' ports differ from run
// to run.
struct LoginCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    const char *host; // "kwibbel", "test", "closed" or a literal host text
    const char *user;
    const char *password;
    bool loggedIn;
    // An empty text with loggedIn set stands for the fixture's own user id, which a static table
    // cannot hold.
    const char *replyOrFailure; // the user id, or the start of the failure text
    // Has an effect only in rows with the host "test", whose requests the test can count.
    bool requestSent;
};

class LoginCases : public SharingTest, public testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginCases, ReplyOrFailureDecidesTheLoginState)
{
    const LoginCase &c = GetParam();
    // The user id of the kwibbel-server account is only known here.
    const QString userId =
        c.loggedIn && !*c.replyOrFailure ? mUserId : QString::fromUtf8(c.replyOrFailure);
    // Started for every row, even those that use another host, so that the check at the end can
    // also prove that it was left alone.
    TestHttpServer test;
    // The test server answers by the user name: the texts a server may send.
    test.server().Get(text(kEndpoint),
                      [](const httplib::Request &request, httplib::Response &response) {
                          // The query value arrives decoded. Names other than "mixed" and "empty"
                          // get "4711\r\n", and the table expects that line end to stay part of
                          // the user id.
                          const std::string user = request.get_param_value("login");
                          const std::string body = user == "mixed"   ? "eRRoR: no such user"
                                                   : user == "empty" ? ""
                                                                     : "4711\r\n";
                          response.set_content(body, "text/plain");
                      });
    test.start();
    const QString host = QLatin1String(c.host) == QLatin1String("kwibbel") ? mKwibbel.host()
                         : QLatin1String(c.host) == QLatin1String("test")  ? test.host()
                         : QLatin1String(c.host) == QLatin1String("https-test")
                             ? QStringLiteral("https://") + test.host()
                         : QLatin1String(c.host) == QLatin1String("closed")
                             ? closedHost()
                             : QString::fromUtf8(c.host);
    storeAccount(host, QString::fromUtf8(c.user), QString::fromUtf8(c.password));

    mLogin.loginProcess(true);

    EXPECT_EQ(mLogin.isLoggedIn(), c.loggedIn);
    if (c.loggedIn) {
        EXPECT_EQ(mLogin.getUserId(), userId);
        EXPECT_TRUE(alerts().isEmpty());
    } else {
        // ASSERT rather than EXPECT, because the next line reads the first element, which an empty
        // list does not have.
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_THAT(text(alerts()[0].message), StartsWith(c.replyOrFailure));
    }
    // The host takes part in the expectation: "right_password" has requestSent true but goes to
    // kwibbel, so the test server must have seen nothing, while "empty_reply" uses "test" and must
    // have left a request there.
    EXPECT_EQ(!test.seen().empty(),
              c.requestSent && QLatin1String(c.host) == QLatin1String("test"));
}

// A reply that begins with "error" in any letter case is a failure and is shown unchanged, hence
// the odd spelling in the expected text. Where the tail of a message may vary, the row holds just
// its start.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginCases,
    testing::Values(LoginCase{"right_password", "kwibbel", "alice", "pw1", true, "", true},
                    LoginCase{"wrong_password", "kwibbel", "alice", "pw2", false,
                              "Error: Wrong user name or password.", true},
                    LoginCase{"digits_and_line_end_taken_whole", "test", "id", "p&w=#", true,
                              "4711\r\n", true},
                    LoginCase{"error_reply_in_any_letter_case", "test", "mixed", "p", false,
                              "eRRoR: no such user", true},
                    LoginCase{"empty_reply", "test", "empty", "p", false,
                              "Error: Empty content returned.", true},
                    LoginCase{"unreachable_host", "closed", "alice", "pw1", false,
                              "Error: Internal error (", false},
                    LoginCase{"host_with_a_space", "bad host", "alice", "pw1", false,
                              "Error: \"bad host\"", false},
                    LoginCase{"host_with_a_path", "127.0.0.1/x", "alice", "pw1", false,
                              "Error: \"127.0.0.1/x\"", false},
                    LoginCase{"https_host_speaks_tls", "https-test", "alice", "pw1", false,
                              "Error: Internal error (SSL", false}),
    [](const testing::TestParamInfo<LoginCase> &instance) { return instance.param.name; });

// Unescaped, "&" would end the value, "#" would end the query, and "+" could be read as a space.
// The expected target has %26, %23 and %2B for them, %20 for the space in the name, and %C3%BC for
// the two UTF-8 bytes of "ü".
TEST_F(SharingTest, PasswordTravelsEscapedAsOneQueryValue)
{
    TestHttpServer test;
    test.server().Get(text(kEndpoint), [](const httplib::Request &, httplib::Response &response) {
        response.set_content("7", "text/plain");
    });
    test.start();
    storeAccount(test.host(), QStringLiteral("a b"), QStringLiteral("p&w=#%+ü"));
    mLogin.loginProcess(true);
    // The target is compared as it was sent, because a decoded value would not show how it was
    // escaped.
    ASSERT_EQ(test.seen().size(), 1u);
    EXPECT_EQ(test.seen()[0].target, "/omvomonitorserver/go.aspx?mode=get_user&login=a%20b"
                                     "&password=p%26w%3D%23%25%2B%C3%BC");
}

// A WaitPanel whose user presses Cancel as soon as the server has the request.
class CancellingPanel : public WaitPanel
{
public:
    // Keeps a reference, so the server must be declared before the panel and outlive it.
    explicit CancellingPanel(TestHttpServer &server) : mServer(server) {}
    using WaitPanel::start;
    // Answers before it returns, as the command line's panel does.
    void start(const QString &, std::function<void()> work, std::chrono::milliseconds,
               QObject *context, Done done) override
    {
        // The wait below runs the event loop, in which the context may be destroyed; the guard
        // then turns null and done is not called.
        const QPointer<QObject> guard(context);
        std::atomic<bool> cancel{false};
        // The work blocks on a server that does not answer, so it needs its own thread while this
        // one watches for the request. The scope is opened inside that thread, around work().
        std::thread worker([&] {
            WorkCancel::Scope scope(cancel);
            work();
        });
        // Cancelling before the request has arrived would test a login that never reached the
        // server, not one that stalls.
        waitUntil([this] { return !mServer.seen().empty(); });
        cancel = true;
        // Returns only when work() has ended, so a request that ignores the cancel flag hangs the
        // test here. The join also keeps the local flag alive for as long as the worker uses it.
        worker.join();
        if (guard)
            done(false);
    }

private:
    TestHttpServer &mServer;
};

// A server that takes the request and never answers.
void stall(TestHttpServer &server)
{
    // The handler polls stopping() instead of sleeping forever, because httplib waits for its
    // running handlers when a server stops; otherwise the test could not end.
    server.server().Get(text(kEndpoint), [&server](const httplib::Request &, httplib::Response &) {
        while (!server.stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    server.start();
}

TEST_F(SharingTest, CancelEndsAStalledLoginAsAFailureWithoutAlert)
{
    TestHttpServer stalling;
    stall(stalling);
    // A controller of its own is needed for the cancelling panel. It shares mDialogs with the
    // fixture, so alerts() would show what it reports.
    CancellingPanel panel(stalling);
    OmvoLoginController login(mDialogs, panel);
    storeAccount(stalling.host(), QStringLiteral("alice"), QStringLiteral("pw1"));

    // Called with a window, where an ordinary failure raises an alert; the empty list below
    // therefore shows that a cancel is treated differently.
    login.loginProcess(true);

    EXPECT_FALSE(login.isLoggedIn());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(SharingTest, BackgroundLoginAppliesItsResultOnTheMainThread)
{
    QSignalSpy finished(&mLogin, &OmvoLoginController::loginFinished);
    QThread *appliedOn = nullptr;
    // Connected without a context object, the lambda runs directly on the thread that emits the
    // signal, so it records where the result is applied.
    QObject::connect(&mLogin, &OmvoLoginController::loginFinished,
                     [&appliedOn] { appliedOn = QThread::currentThread(); });

    mLogin.loginInBackground();
    // Must be checked before the event loop runs again, since the wait below is what lets the
    // reply be applied.
    EXPECT_FALSE(mLogin.isLoggedIn()) << "logged out until the reply is applied";

    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(mLogin.getUserId(), mUserId);
    EXPECT_EQ(appliedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(SharingTest, StalledBackgroundLoginGivesWayToTheLoginButton)
{
    TestHttpServer stalling;
    stall(stalling);
    storeAccount(stalling.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    QSignalSpy finished(&mLogin, &OmvoLoginController::loginFinished);
    mLogin.loginInBackground();
    // Makes sure that the background request is really under way at the stalling server when the
    // second login starts.
    waitUntil([&stalling] { return !stalling.seen().empty(); });
    EXPECT_TRUE(mLogin.isLoginPending());

    // The settings now name the working server, so a matching user id and host can come only from
    // the second login.
    storeAccount(mKwibbel.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    mLogin.loginProcess(true);

    EXPECT_FALSE(mLogin.isLoginPending());
    EXPECT_EQ(mLogin.getUserId(), mUserId);
    EXPECT_EQ(mLogin.getServer(), mKwibbel.host());
    // Gives anything the superseded attempt may have queued a chance to arrive before the signals
    // are counted; the one expected belongs to loginProcess().
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1) << "the superseded attempt reports nothing";
}

TEST_F(SharingTest, UploadStoresTheLoginsHostUserIdAndLinkAndPreviewsItsPage)
{
    mLogin.loginProcess(true);
    const OmvoRecordingPtr rec = listed(QStringLiteral("vm1.mp3"));
    // Gives the recording a title to lose, so that the check for a cleared title means something.
    rec->setTitle(QStringLiteral("old"));
    QStringList previews;
    // Stands in for the page window and notes what it was asked to show. closed(false) reports a
    // page that did not load, so no title request fills in the title that the upload cleared.
    mSharing.setPreview(
        [&previews](const QString &link, const QString &address, std::function<void(bool)> closed) {
            previews << link << address;
            closed(false);
        });
    // A later change of the host setting does not move the account's uploads.
    OmvoPrefs::setString(closedHost(), OmvoPrefs::kServerHostName);

    // value(0) gives an empty alert when there is none, where [0] would be out of range.
    ASSERT_TRUE(upload(rec, true)) << text(alerts().value(0).message);

    EXPECT_EQ(rec->furl(), mKwibbel.host());
    EXPECT_EQ(rec->fUID(), mUserId);
    ASSERT_TRUE(rec->flink());
    EXPECT_THAT(text(*rec->flink()), HasSubstr("id="));
    EXPECT_FALSE(rec->ftitle()) << "the upload clears the title";
    // One preview adds two entries, the link and the address, so two entries mean exactly one
    // preview.
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[0], *rec->flink());
    const QString tail = rec->flink()->mid(rec->flink()->indexOf(QLatin1String("id=")));
    EXPECT_EQ(previews[1],
              QStringLiteral("http://%1/profile.aspx?i=1&mode=re&%2&%3")
                  .arg(mKwibbel.host(), tail, OmvoLoginController::profileCodes(mUserId)));

    // Without "Do preview", or for the synchronisation, no page.
    OmvoPrefs::setInt(0, OmvoPrefs::kDoPreview);
    const OmvoRecordingPtr second = listed(QStringLiteral("vm2.mp3"));
    ASSERT_TRUE(upload(second, true));
    const OmvoRecordingPtr third = listed(QStringLiteral("vm3.mp3"));
    OmvoPrefs::setInt(1, OmvoPrefs::kDoPreview);
    ASSERT_TRUE(upload(third, false));
    // The second upload asked for a preview with the setting off, the third had the setting on but
    // did not ask. Both conditions are needed, so the count stays at two.
    EXPECT_EQ(previews.size(), 2);
}

TEST_F(SharingTest, TitleIsFetchedAfterAPreviewThatLoadedAndRemovalClearsTheLink)
{
    mLogin.loginProcess(true);
    const OmvoRecordingPtr rec = listed(QStringLiteral("vm1.mp3"));
    ASSERT_TRUE(upload(rec, false));

    // Captured by reference, so the same preview callback reports a failed page first and a loaded
    // one later.
    bool loaded = false;
    mSharing.setPreview([&loaded](const QString &, const QString &,
                                  std::function<void(bool)> closed) { closed(loaded); });
    browse(rec);
    EXPECT_FALSE(rec->ftitle()) << "no title request after a page failed";
    loaded = true;
    browse(rec);
    // Compares an optional with a value: an unset title would not be equal, so this proves that a
    // title was fetched and was empty.
    EXPECT_EQ(rec->ftitle(), QString()) << "a new recording's title is empty";

    ASSERT_TRUE(removeUpload(rec)) << text(alerts().value(0).message);
    EXPECT_FALSE(rec->flink());
    EXPECT_FALSE(rec->furl());
    EXPECT_FALSE(rec->ftitle());
    // Removing the upload leaves the local file's entry in the list.
    EXPECT_TRUE(recordings().containFile(rec->fpath()));
    EXPECT_FALSE(fetchTitle(rec));
    EXPECT_TRUE(alerts().isEmpty());
}

// The test server as a sharing server: records every request and answers a login with user id
// 1 and every other request with `reply` (a 404 when empty).
class ScriptedServer : public TestHttpServer
{
public:
    explicit ScriptedServer(std::string reply)
    {
        // Holds its own copy of the reply, since it runs on the server's threads after the
        // constructor is done. "<empty>" stands for a successful answer without content, because
        // an empty reply already means a 404.
        auto answer = [reply](const httplib::Request &request, httplib::Response &response) {
            if (request.get_param_value("mode") == "get_user")
                response.set_content("1", "text/plain");
            else if (reply.empty())
                response.status = 404;
            else
                response.set_content(reply == "<empty>" ? std::string() : reply, "text/plain");
        };
        // Both methods need a route, and both must be in place before start().
        server().Get(text(kEndpoint), answer);
        server().Post(text(kEndpoint), answer);
        start();
    }
    // The header of the latest request. The result is empty both without a request and without the
    // header, so a test that expects no credentials must also check that a request came.
    std::string authorization()
    {
        // The copy must stay in a variable: the iterator found below points into it.
        const auto all = seen();
        if (all.empty())
            return {};
        const auto found = all.back().headers.find("Authorization");
        return found == all.back().headers.end() ? std::string() : found->second;
    }
};

TEST_F(SharingTest, UploadSendsTheOwnersCredentialsInAHeaderNotTheAddress)
{
    // The reply to the upload becomes the recording's link, and its numbers return in the removal
    // as recid=5 and reccode=6.
    ScriptedServer server("http://h/rec.aspx?id=5&code=6");
    storeAccount(server.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    mLogin.loginProcess(true);
    const OmvoRecordingPtr rec = listed(QStringLiteral("vm1.mp3"));
    ASSERT_TRUE(upload(rec, false));
    EXPECT_EQ(server.authorization(), "Basic YWxpY2U6cHcx"); // alice:pw1
    EXPECT_THAT(server.seen().back().target, testing::Not(HasSubstr("pw1")));

    // The removal goes to the stored host; its owner's credentials go only there.
    ASSERT_TRUE(removeUpload(rec));
    EXPECT_EQ(server.seen().back().target,
              "/omvomonitorserver/go.aspx?mode=del_rec&recid=5&reccode=6");
    EXPECT_EQ(server.authorization(), "Basic YWxpY2U6cHcx");

    // A second server plays a host that the login does not belong to. The recording's stored host
    // decides where the removal goes, and no credentials may go along.
    ScriptedServer other("ok");
    const OmvoRecordingPtr foreign = listed(QStringLiteral("vm2.mp3"));
    foreign->setUrl(other.host(), QStringLiteral("99"), QStringLiteral("x?id=1&code=2"));
    ASSERT_TRUE(removeUpload(foreign));
    ASSERT_EQ(other.seen().size(), 1u);
    EXPECT_EQ(other.authorization(), "");
}

// One row of the upload table. An empty message marks a row whose upload must succeed, and its
// alert title is then not looked at.
struct FailureCase
{
    const char *name;
    const char *reply; // of the server; "" for a 404
    // Deletes the file after the recording was listed, so the upload starts from an entry whose
    // file is gone.
    bool removeFile;
    const char *alertTitle;
    const char *message; // start of the alert's message; empty when there is none
};

class UploadFailures : public SharingTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(UploadFailures, FailedUploadAlertsAndLeavesTheRecordingWithoutALink)
{
    const FailureCase &c = GetParam();
    ScriptedServer server(c.reply);
    storeAccount(server.host(), QStringLiteral("alice"), QStringLiteral("pw1"));
    mLogin.loginProcess(true);
    // The scripted server answers a login with "1" whatever the reply is, so even the 404 row gets
    // as far as the upload.
    ASSERT_TRUE(mLogin.isLoggedIn());
    const OmvoRecordingPtr rec = listed(QStringLiteral("vm1.mp3"));
    if (c.removeFile)
        QFile::remove(rec->fpath());

    const bool ok = upload(rec, false);

    EXPECT_EQ(ok, *c.message == '\0');
    if (*c.message) {
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts()[0].title, QLatin1String(c.alertTitle));
        EXPECT_THAT(text(alerts()[0].message), StartsWith(c.message));
        EXPECT_FALSE(rec->flink());
    } else {
        EXPECT_TRUE(alerts().isEmpty());
        // The link is set but empty, which differs from the unset link of a failed upload.
        EXPECT_EQ(rec->flink(), QString()) << "an empty reply is an empty link";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UploadFailures,
    testing::Values(
        FailureCase{"error_reply", "ERROR: disk full", false, "Upload Error", "ERROR: disk full"},
        FailureCase{"not_found", "", false, "Upload Error", "Error: Requested URL not found."},
        FailureCase{"file_vanished", "http://h/rec.aspx?id=1&code=2", true, "Upload Error",
                    "Error: The file"},
        FailureCase{"empty_reply_is_a_link", "<empty>", false, "", ""}),
    [](const testing::TestParamInfo<FailureCase> &instance) { return instance.param.name; });

TEST_F(SharingTest, RemovalWithoutRecordNumbersSendsNothingAndClearsOrDrops)
{
    ScriptedServer server("ok");
    const OmvoRecordingPtr local = listed(QStringLiteral("vm1.mp3"));
    // This link has a code but no id, and the one below has "id=4" but no code, so neither names a
    // record the server could be asked to delete.
    local->setUrl(server.host(), QStringLiteral("7"), QStringLiteral("http://h/rec.aspx?code=1"));
    // Built by hand for a path where no file was written, then added to the list; the missing date
    // shows that it has no local file.
    auto serverOnly = std::make_shared<OmvoRecording>(mFolder + QStringLiteral("/gone.mp3"));
    serverOnly->setUrl(server.host(), QStringLiteral("7"), QStringLiteral("http://h/id=4"));
    recordings().addRecording(serverOnly);
    ASSERT_FALSE(serverOnly->fdate());

    // Both count as successful although nothing is sent. The entry with a local file stays and
    // loses its link; the one without is dropped from the list.
    EXPECT_TRUE(removeUpload(local));
    EXPECT_TRUE(removeUpload(serverOnly));

    EXPECT_TRUE(server.seen().empty());
    EXPECT_FALSE(local->flink());
    EXPECT_TRUE(recordings().containFile(local->fpath()));
    EXPECT_FALSE(recordings().containFile(serverOnly->fpath()));
}

TEST_F(SharingTest, FailedRemovalAlertsWithTheServersTextAndChangesNothing)
{
    // Answers the removal and the title request with a 404. No login is made in this test: the
    // host stored in the recording is enough to send them.
    ScriptedServer server("");
    const OmvoRecordingPtr rec = listed(QStringLiteral("vm1.mp3"));
    rec->setUrl(server.host(), QStringLiteral("7"),
                QStringLiteral("http://h/rec.aspx?id=1&code=2"));
    rec->setTitle(QStringLiteral("kept"));

    EXPECT_FALSE(removeUpload(rec));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Delete Upload Error"));
    EXPECT_EQ(alerts()[0].message, QStringLiteral("Error: Requested URL not found."));
    // Link and title must survive the failure, so that the removal can be tried again.
    EXPECT_TRUE(rec->flink());
    EXPECT_EQ(rec->ftitle(), QStringLiteral("kept"));
    EXPECT_FALSE(fetchTitle(rec)) << "a failed title request";
    EXPECT_EQ(rec->ftitle(), QStringLiteral("kept"));
    EXPECT_EQ(alerts().size(), 1) << "a failed title request shows nothing";
}

} // namespace
