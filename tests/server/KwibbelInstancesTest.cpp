// Two kwibbel-server instances on one PostgreSQL database serve one team as one server: the
// parts of a take may come to either, also twice and at once; a login made on one holds on the
// other until it ends on either; failed logins count on both; and a restart of both loses
// nothing. Runs under tests/support/with-postgres.
#include "DiesWithTest.h"
#include "KwibbelRequests.h"
#include "KwibbelServerProcess.h"
#include "LoginForm.h"
#include "LoopbackProxy.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "UserIdCodes.h"

#include <QProcess>
#include <QUuid>

#include <gmock/gmock.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr const char *kPassword = "team-password";

std::string newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Holds the processes it starts before their program runs, until all have come that far, then
// lets them go at one moment; QProcess starts them one after the other, each start returning
// once its program runs. Each runs through a shell that says on one pipe that it waits, and at
// the end of the other becomes the program.
class StartGate
{
public:
    StartGate()
    {
        if (::pipe2(mWaiting, O_CLOEXEC) != 0 || ::pipe2(mGo, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipes for the start gate: " << std::strerror(errno);
    }
    ~StartGate()
    {
        closeEnd(mWaiting[0]);
        closeEnd(mWaiting[1]);
        closeEnd(mGo[0]);
        closeEnd(mGo[1]);
    }
    StartGate(const StartGate &) = delete;
    StartGate &operator=(const StartGate &) = delete;

    void start(QProcess &process, const QString &program, const QStringList &arguments) const
    {
        const auto before = process.childProcessModifier();
        const int waiting = mWaiting[1];
        const int go = mGo[0];
        process.setChildProcessModifier([before, waiting, go] {
            if (before)
                before();
            // The copies stay open across the exec: the shell says on 4 that it waits, and
            // waits on 3.
            ::dup2(waiting, 4);
            ::dup2(go, 3);
        });
        process.start(
            QStringLiteral("/bin/sh"),
            QStringList{"-c", "echo >&4; read -r _ <&3; exec \"$0\" \"$@\" 3<&- 4>&-", program} +
                arguments);
    }

    // Once count processes wait, lets them all go on; false when they did not come in time.
    bool openOnceWaiting(int count, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (int came = 0; came < count;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd said{mWaiting[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&said, 1, int(left.count())) != 1)
                return false;
            char lines[16];
            const ssize_t got = ::read(mWaiting[0], lines, sizeof lines);
            if (got <= 0)
                return false;
            came += int(got);
        }
        closeEnd(mGo[1]);
        return true;
    }

private:
    static void closeEnd(int &end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }

    int mWaiting[2] = {-1, -1};
    int mGo[2] = {-1, -1};
};

class KwibbelInstancesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFirst.database().isEmpty()) << "needs tests/support/with-postgres";
        mAlice.userId =
            mFirst.addUser(QStringLiteral("alice"), QString::fromLatin1(kPassword)).toStdString();
    }

    // Both name the team's host in their links, as behind a balancer.
    void startBoth(const QStringList &options = {})
    {
        mFirst.start(QStringList{"--public-host", "kwibbel.test"} + options);
        mSecond.start(QStringList{"--public-host", "kwibbel.test"} + options);
    }

    std::string part(int port, const std::string &guid, int num, bool last,
                     const std::string &bytes) const
    {
        return KwibbelRequests::part(port, guid, num, last, bytes, mAlice);
    }

    std::string profilePage() const
    {
        const auto codes = UserIdCodes::encode(std::stoi(mAlice.userId));
        return "/profile.aspx?c1=" + std::to_string(codes.c1) + "&c2=" + std::to_string(codes.c2);
    }

    KwibbelServerProcess mFirst;
    KwibbelServerProcess mSecond{mFirst.database()};
    KwibbelRequests::Account mAlice{"alice", kPassword, {}};
};

TEST_F(KwibbelInstancesTest, TakesSplitAcrossInstancesBecomeOneRecordingEach)
{
    startBoth();
    // Each request is a connection of its own: the balancer sends them in turn to each.
    LoopbackProxy balancer({mFirst.port(), mSecond.port()});
    struct Take
    {
        std::string guid = newGuid();
        std::string sent;
        std::string last;
        std::string link;
    };
    std::vector<Take> takes(3);
    constexpr int kParts = 5;
    for (int num = 0; num < kParts; ++num) {
        for (std::size_t i = 0; i < takes.size(); ++i) {
            Take &take = takes[i];
            const std::string bytes = "take " + std::to_string(i) + " block " + std::to_string(num);
            const std::string answer =
                part(balancer.port(), take.guid, num, num == kParts - 1, bytes);
            take.sent += bytes;
            take.last = bytes;
            if (num == kParts - 1) {
                EXPECT_THAT(answer, HasSubstr("/rec.aspx?id=")) << answer;
                take.link = answer;
            } else {
                EXPECT_EQ(answer, "OK");
            }
        }
    }
    EXPECT_GE(balancer.connections(), int(takes.size()) * kParts);
    for (const Take &take : takes) {
        EXPECT_EQ(KwibbelRequests::audio(mFirst.port(), take.link), take.sent);
        EXPECT_EQ(KwibbelRequests::audio(mSecond.port(), take.link), take.sent);
        // The last part sent again, to both instances, gets the same link.
        EXPECT_EQ(part(mFirst.port(), take.guid, kParts - 1, true, take.last), take.link);
        EXPECT_EQ(part(mSecond.port(), take.guid, kParts - 1, true, take.last), take.link);
    }
    EXPECT_EQ(mFirst.stored().recordings.size(), takes.size());
    EXPECT_TRUE(mFirst.stored().takes.isEmpty());
}

TEST_F(KwibbelInstancesTest, APartSentToBothAtOnceIsStoredOnce)
{
    startBoth();
    const std::string guid = newGuid();
    ASSERT_EQ(part(mFirst.port(), guid, 0, false, "first "), "OK");
    // The same part to both at the same moment, as a client that retried too soon: the gate
    // holds both until each has come whole, then lets them go on together, one to each.
    LoopbackProxy gate({mFirst.port(), mSecond.port()});
    for (int num = 1; num <= 5; ++num) {
        const std::string bytes = "block " + std::to_string(num) + " ";
        gate.setMode(LoopbackProxy::Mode::Stall);
        const int held = gate.wholeRequests();
        auto first = std::async(std::launch::async,
                                [&] { return part(gate.port(), guid, num, false, bytes); });
        auto second = std::async(std::launch::async,
                                 [&] { return part(gate.port(), guid, num, false, bytes); });
        const bool bothCame = gate.waitForWholeRequests(held + 2, std::chrono::seconds(20));
        gate.setMode(LoopbackProxy::Mode::Pass);
        EXPECT_TRUE(bothCame) << "the two requests did not come to the gate";
        EXPECT_EQ(first.get(), "OK");
        EXPECT_EQ(second.get(), "OK");
    }
    EXPECT_EQ(gate.connections(), 10);
    // Other bytes for a part that came are refused on either.
    EXPECT_EQ(part(mSecond.port(), guid, 3, false, "other bytes"),
              "Error: Block 3 of this upload has come already with other content.");
    const std::string link = part(mSecond.port(), guid, 6, true, "end");
    ASSERT_THAT(link, HasSubstr("/rec.aspx?id="));
    EXPECT_EQ(KwibbelRequests::audio(mFirst.port(), link),
              "first block 1 block 2 block 3 block 4 block 5 end");
}

TEST_F(KwibbelInstancesTest, ALoginHoldsOnEveryInstanceUntilItEndsOnOne)
{
    startBoth();
    httplib::Client first("127.0.0.1", mFirst.port());
    httplib::Client second("127.0.0.1", mSecond.port());
    // The form from one, the login posted to the other.
    auto form = first.Get("/");
    ASSERT_TRUE(form);
    const auto login = second.Post(
        "/login.aspx", cookieOf(form),
        httplib::Params{{"name", "alice"},
                        {"password", kPassword},
                        {"login_csrf", hiddenValue(form->body, QStringLiteral("login_csrf"))}});
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 303);
    const httplib::Headers session = cookieOf(login);
    const auto page = first.Get(profilePage(), session);
    ASSERT_TRUE(page);
    EXPECT_THAT(page->body, HasSubstr("/logout.aspx"));

    const auto logout =
        second.Post("/logout.aspx", session, httplib::Params{{"csrf", csrfOf(page->body)}});
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->status, 303);
    EXPECT_THAT(first.Get(profilePage(), session)->body, Not(HasSubstr("/logout.aspx")));
}

TEST_F(KwibbelInstancesTest, FailedLoginsCountOnEveryInstance)
{
    // Four failures from one address lock it out; each instance sees two of them.
    startBoth({"--login-failures", "4", "--login-delay", "0", "--login-lockout", "600"});
    const auto login = [this](const KwibbelServerProcess &server, const char *password) {
        httplib::Client client("127.0.0.1", server.port());
        const auto answer = client.Get(std::string("/omvomonitorserver/go.aspx?mode=get_user&"
                                                   "login=alice&password=") +
                                       password);
        return answer ? answer->body : std::string("no answer");
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(login(i % 2 ? mSecond : mFirst, "wrong"), "Error: Wrong user name or password.");
    EXPECT_THAT(login(mFirst, kPassword), StartsWith("Error: Too many failed logins."));
    EXPECT_THAT(login(mSecond, kPassword), StartsWith("Error: Too many failed logins."));
}

TEST_F(KwibbelInstancesTest, NothingIsLostWhenBothRestart)
{
    startBoth();
    const std::string guid = newGuid();
    ASSERT_EQ(part(mFirst.port(), guid, 0, false, "before "), "OK");
    httplib::Headers session;
    {
        httplib::Client browser("127.0.0.1", mSecond.port());
        const auto login = postLogin(browser, {{"name", "alice"}, {"password", kPassword}});
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 303);
        session = cookieOf(login);
    }
    mFirst.stop();
    mSecond.stop();
    startBoth();

    const std::string link = part(mSecond.port(), guid, 1, true, "after");
    ASSERT_THAT(link, HasSubstr("/rec.aspx?id="));
    EXPECT_EQ(KwibbelRequests::audio(mFirst.port(), link), "before after");
    httplib::Client browser("127.0.0.1", mFirst.port());
    EXPECT_THAT(browser.Get(profilePage(), session)->body, HasSubstr("/logout.aspx"));
}

// Servers that start at once on a new database make its schema once between them.
TEST(KwibbelDatabaseTest, ServersStartingTogetherOnANewDatabaseAllComeUp)
{
    constexpr int kServers = 3;
    for (int round = 0; round < 3; ++round) {
        const QString database = KwibbelServerProcess::newDatabase();
        ASSERT_FALSE(database.isEmpty()) << "needs tests/support/with-postgres";
        StartGate gate;
        std::vector<std::unique_ptr<QProcess>> servers;
        for (int i = 0; i < kServers; ++i) {
            auto server = std::make_unique<QProcess>();
            server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            dieWithTest(*server);
            gate.start(*server, QStringLiteral(KWIBBEL_SERVER_PROGRAM),
                       {"--data", TestEnvironment::makeFolder(QStringLiteral("together-%1").arg(i)),
                        "--database", database, "--listen", "127.0.0.1:0"});
            servers.push_back(std::move(server));
        }
        ASSERT_TRUE(gate.openOnceWaiting(kServers, std::chrono::seconds(20)))
            << "the servers did not all come to the start";
        for (const auto &server : servers) {
            while (!server->canReadLine() && server->waitForReadyRead(20000)) {
            }
            EXPECT_THAT(server->readLine().toStdString(), HasSubstr("listening on"));
            server->terminate();
            server->waitForFinished(10000);
        }
    }
}

TEST(KwibbelDatabaseTest, ADatabaseOfANewerServerIsLeftAlone)
{
    KwibbelServerProcess server;
    ASSERT_FALSE(server.database().isEmpty()) << "needs tests/support/with-postgres";
    server.addUser(QStringLiteral("alice"), QStringLiteral("password"));
    server.query(QStringLiteral("UPDATE kwibbel_schema SET version = version + 1"));
    QString output;
    EXPECT_EQ(KwibbelServerProcess::command({"--data", server.dataDir(), "--database",
                                             server.database(), "user", "add", "bob"},
                                            output),
              1);
    EXPECT_THAT(output.toStdString(), HasSubstr("of a newer kwibbel-server"));
    EXPECT_EQ(server.query(QStringLiteral("SELECT count(*) FROM users")).trimmed(), "1");
}

} // namespace
