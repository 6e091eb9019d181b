// omvoctl login, profile, upload, title, unupload and sync against kwibbel-server on loopback, with
// the password in a private keyring: the same operations the windows use, from a shell.
#include "HttpClient.h"
#include "KwibbelServerProcess.h"
#include "OmvoLoginController.h"
#include "OmvoPrefs.h"
#include "ProgramRun.h"
#include "PulseTestInput.h"
#include "QStringPrinter.h"
#include "RecordingSharing.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cmath>
#include <thread>

#include <gmock/gmock.h>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

std::string text(const QString &value)
{
    return value.toStdString();
}

// Runs the built program as a process of its own. Nothing in this test's memory reaches it, so
// successive calls share state only through the stored preferences, the keyring, the recordings
// folder and the server.
ProgramRun cli(const QStringList &args, const QByteArray &input = {})
{
    return runProgram(QStringLiteral(OMVO_TEST_BINARY_DIR "/bin/") +
                          QLatin1String(Variant::kCliName),
                      args, input);
}

class AccountCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Settings left by an earlier test would otherwise carry over, as they outlive the
        // fixture.
        OmvoPrefs::prefs().clear();
        mFolder = TestEnvironment::makeFolder(QStringLiteral("recordings"));
        OmvoPrefs::setString(mFolder, OmvoPrefs::kRecordedFilesLocation);
        mUserId = mKwibbel.addUser(QStringLiteral("alice"), QStringLiteral("pw1"));
        mKwibbel.start();
        // The program reads the stored preferences from another process, so they must be written
        // out before the first cli() call.
        OmvoPrefs::prefs().sync();
    }

    // Goes through the program's own prefs command instead of OmvoPrefs, so the account is stored
    // just as a shell user would store it.
    void setAccount(const QString &user, const QString &password)
    {
        ASSERT_EQ(cli({"prefs", "set", OmvoPrefs::kServerHostName, mKwibbel.host()}).status, 0);
        ASSERT_EQ(cli({"prefs", "set", OmvoPrefs::kUserName, user}).status, 0);
        // With "-" the password comes from standard input, ended by a newline, and so stays out of
        // the process's argument list.
        ASSERT_EQ(cli({"prefs", "set", OmvoPrefs::kPassword, "-"}, password.toUtf8() + '\n').status,
                  0);
    }

    KwibbelServerProcess mKwibbel;
    QString mUserId;
    QString mFolder;
};

TEST_F(AccountCommandTest, ARecordingGoesToTheServerAndBack)
{
    setAccount(QStringLiteral("alice"), QStringLiteral("pw1"));
    // The file has to lie in the recordings folder, since upload refuses any other. The space in
    // its name must survive the command line.
    const QString take = TestEnvironment::writeFile(mFolder + QStringLiteral("/vm 1.mp3"), "audio");

    ProgramRun run = cli({"login"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.trimmed(), mUserId);

    run = cli({"profile"});
    EXPECT_EQ(run.out.trimmed(),
              QStringLiteral("http://%1/profile.aspx?%2")
                  .arg(mKwibbel.host(), OmvoLoginController::profileCodes(mUserId)));

    run = cli({"upload", take});
    ASSERT_EQ(run.status, 0) << run.err;
    const QString link = run.out.trimmed();
    EXPECT_THAT(text(link),
                StartsWith(text(QStringLiteral("http://%1/rec.aspx?id=").arg(mKwibbel.host()))));
    EXPECT_THAT(text(cli({"recordings"}).out), HasSubstr(text(link)))
        << "stored in the recordings list";
    // The recording has its link now, so a second upload is refused instead of making another
    // server copy.
    run = cli({"upload", take});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(text(run.err), HasSubstr("uploaded already"));

    run = cli({"title", take});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, QStringLiteral("\n")) << "a new recording's title is empty";

    // Undoes the upload: the link leaves the list, and the recording counts as never uploaded,
    // which is why a second unupload fails.
    run = cli({"unupload", take});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, QString());
    EXPECT_THAT(text(cli({"recordings"}).out), testing::Not(HasSubstr(text(link))));
    run = cli({"unupload", take});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(text(run.err), HasSubstr("has no server copy"));
}

// Feeds the test microphone at its own pace, in tenths of a second, until stopped.
class Speaker
{
public:
    Speaker()
        : mThread([this] {
              const uint32_t rate = PulseTestInput::rate();
              // A tenth of a second of 440 Hz is 44 whole cycles, so the end of the buffer joins
              // its beginning without a jump.
              std::vector<int16_t> tenth(rate / 10);
              for (size_t i = 0; i < tenth.size(); ++i)
                  tenth[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / rate));
              while (!mStop) {
                  PulseTestInput::feed(tenth);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    // The thread looks at the flag only between rounds, so join() waits for the current feed and
    // pause to end. Without the join, destroying a running std::thread would terminate the
    // program.
    ~Speaker()
    {
        mStop = true;
        mThread.join();
    }

private:
    // Must stay declared before mThread: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

TEST_F(AccountCommandTest, RecordUploadPrintsTheLinkMomentsAfterTheStop)
{
    setAccount(QStringLiteral("alice"), QStringLiteral("pw1"));
    ProgramRun run;
    {
        // The inner scope keeps the tone running from before the recording starts until the
        // program has exited, so the input is fed throughout the 1.5 s.
        Speaker speaker;
        run = cli({"record-upload", "--seconds", "1.5"});
    }
    ASSERT_EQ(run.status, 0) << text(run.err);
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << text(run.out);
    EXPECT_THAT(text(lines[0]),
                StartsWith(text(QStringLiteral("http://%1/rec.aspx?id=").arg(mKwibbel.host()))));
    // Only the form is checked; the number depends on the machine, so no limit is set on it.
    EXPECT_THAT(text(lines[1]), testing::MatchesRegex("link after stop: [0-9]+ ms"));
    EXPECT_THAT(text(cli({"recordings"}).out), HasSubstr(text(lines[0])));
    // One take leaves one MP3 in the folder, and the upload does not remove it.
    EXPECT_EQ(QDir(mFolder).entryList({QStringLiteral("*.mp3")}).size(), 1);
}

struct FailureCase
{
    const char *name;
    const char *user;
    const char *password;
    // May contain the word FOLDER, which the test replaces by the recordings folder; that path is
    // not known yet when the parameters are listed.
    QStringList args;
    const char *error;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one the fixture already derives from.
class AccountCommandFailures : public AccountCommandTest,
                               public testing::WithParamInterface<FailureCase>
{
};

TEST_P(AccountCommandFailures, FailureIsOneLineAndStatusOne)
{
    const FailureCase &c = GetParam();
    setAccount(QLatin1String(c.user), QLatin1String(c.password));
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("FOLDER"), mFolder);
    // Lets "never_uploaded" fail for want of a server copy and not for want of a file. "vanished"
    // names gone.mp3, which is not written.
    TestEnvironment::writeFile(mFolder + QStringLiteral("/listed.mp3"), "audio");

    const ProgramRun run = cli(args);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_THAT(text(run.err), HasSubstr(c.error));
    // A single newline means a single line of error, which a script can pass on as it is.
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AccountCommandFailures,
    testing::Values(
        FailureCase{"wrong_password",
                    "alice",
                    "pw2",
                    {"login"},
                    "login failed: Error: Wrong user name or password."},
        FailureCase{"empty_fields", "", "", {"profile"}, "Some of the required fields are empty"},
        FailureCase{"not_in_the_folder",
                    "alice",
                    "pw1",
                    {"upload", "/etc/hostname"},
                    "is not a recording of the recordings folder"},
        FailureCase{"vanished",
                    "alice",
                    "pw1",
                    {"upload", "FOLDER/gone.mp3"},
                    "is not a recording of the recordings folder"},
        FailureCase{
            "never_uploaded", "alice", "pw1", {"title", "FOLDER/listed.mp3"}, "has no server copy"},
        FailureCase{"usage", "alice", "pw1", {"upload"}, "usage: upload FILE"}),
    [](const testing::TestParamInfo<FailureCase> &instance) { return instance.param.name; });

// The four recordings cover the four states: a.mp3 stays on both sides, b.mp3 loses its local
// file, c.mp3 its server copy, and d.mp3 both.
TEST_F(AccountCommandTest, SyncListsTheDifferencesAndApplyRestoresOrDropsThem)
{
    setAccount(QStringLiteral("alice"), QStringLiteral("pw1"));
    QStringList paths;
    QStringList links;
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
        // Each file holds its own name, so the later download can be seen to bring back the right
        // one.
        paths << TestEnvironment::writeFile(mFolder + QLatin1Char('/') + QLatin1String(name),
                                            QByteArray("audio of ") + name);
        const ProgramRun run = cli({"upload", paths.back()});
        ASSERT_EQ(run.status, 0) << run.err;
        links << run.out.trimmed();
    }
    // Asks the server directly, past the program, so that the local list still holds the link and
    // sync has a difference to find.
    const auto removeServerCopy = [&](int i) {
        const OmvoRecording rec(paths[i], mKwibbel.host(), mUserId, links[i]);
        QString reply;
        ASSERT_TRUE(HttpClient::sendGetRequest(*RecordingSharing::recordAddress(rec, "del_rec"),
                                               reply, false, QStringLiteral("alice"),
                                               QStringLiteral("pw1")))
            << text(reply);
    };
    QFile::remove(paths[1]);
    removeServerCopy(2);
    QFile::remove(paths[3]);
    removeServerCopy(3);

    ProgramRun run = cli({"sync"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The exact match also shows that a.mp3, which is the same on both sides, is not listed.
    EXPECT_EQ(run.out, QStringLiteral("server-only download %1\nlocal-only upload %2\n"
                                      "both-missing drop %3\n")
                           .arg(paths[1], paths[2], paths[3]));
    EXPECT_FALSE(QFile::exists(paths[1])) << "listing changes nothing";

    run = cli({"sync", "--apply"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(text(run.out), HasSubstr(text(QStringLiteral("download %1: ok\nupload %2: ok\n"
                                                             "drop %3: ok\n")
                                                  .arg(paths[1], paths[2], paths[3]))));
    // The local file was deleted above, so these bytes can only have come from the server.
    EXPECT_EQ(TestEnvironment::readFile(paths[1]), "audio of b.mp3");

    // A second listing proves the effect and not just the "ok" lines: b.mp3 and c.mp3 are on both
    // sides again, and d.mp3 is no longer known.
    run = cli({"sync"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, QString()) << "both sides agree after the apply";
    // An unknown option must fail with the usage line, not be taken for a plain listing.
    run = cli({"sync", "--now"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(text(run.err), HasSubstr("usage: sync [--apply]"));
}

} // namespace
