// omvoctl update-check against the project's test server on loopback: what it prints for each
// kind of update file, and that it leaves the application's daily check alone.
#include "OmvoPrefs.h"
#include "ProgramRun.h"
#include "QStringPrinter.h"
#include "TestHttpServer.h"
#include "Variant.h"

#include <QTcpServer>

#include <gmock/gmock.h>

#include <map>
#include <mutex>

using testing::HasSubstr;
using testing::Not;

namespace {

ProgramRun cli(const QStringList &args)
{
    return runProgram(
        QStringLiteral(OMVO_TEST_BINARY_DIR "/bin/") + QLatin1String(Variant::kCliName), args);
}

// Serves a small set of update files by path and answers 404 for any other path. Each test points
// the command at one of them through from() and checks what it prints, so no outside host is
// asked, except by the test of the default host.
class UpdateCheckCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OmvoPrefs::prefs().clear();
        // The command is another process, so the cleared settings have to be on disk before it
        // starts.
        OmvoPrefs::prefs().sync();
        const QByteArray own = Variant::kUpdateSignature;
        // Signature, version and address come in two layouts, parted by semicolons or by spaces.
        // "/other" carries a foreign signature and "/no-address" ends after the version, for the
        // two failures that a file's content can cause.
        mFiles = {
            {"/offer", own + ";1.2.1;http://dl.example/omvo-1.2.1.tar.gz;\r\n"},
            {"/far-ahead", own + " 99.0 https://dl.example/omvo-99\n"},
            {"/behind", own + " 0.1 https://dl.example/omvo-0.1\n"},
            {"/other", "SomethingElse Mac;9.0;http://dl.example/;\r\n"},
            {"/no-address", own + ";1.3"},
            {"/ten", own + ";1.10;http://dl.example/omvo-1.10;\r\n"},
        };
        // Registered before start(). The handler runs on the server's threads and reads mFiles
        // without a lock, which holds only as long as no test changes the map once the server is
        // running.
        mServer.server().Get(".*",
                             [this](const httplib::Request &request, httplib::Response &response) {
                                 const auto file = mFiles.find(request.path);
                                 if (file == mFiles.end()) {
                                     response.status = 404;
                                     return;
                                 }
                                 response.set_content(file->second.toStdString(), "text/plain");
                             });
        mServer.start();
    }

    // The arguments for checking one served file; options in "more" follow the address.
    QStringList from(const QString &path, const QStringList &more = {}) const
    {
        return QStringList{QStringLiteral("update-check"), QStringLiteral("--from"),
                           mServer.url(path)} +
               more;
    }

    // Declared before mServer, so it is destroyed after it and the handler's map outlives the
    // server.
    std::map<std::string, QByteArray> mFiles;
    TestHttpServer mServer;
};

// Both answers exit with 0, so a caller has to read the output to tell them apart. Equal versions
// count as up to date. So does 1.10 against 1.9: the parts are not compared as whole numbers, or
// 10 would beat 9.
TEST_F(UpdateCheckCommandTest, PrintsWhetherTheFileOffersANewerVersion)
{
    const QString version = QStringLiteral("--own-version");
    struct Case
    {
        QStringList args;
        QString out;
    };
    const Case cases[] = {
        {from("/offer", {version, "1.2"}), "newer 1.2.1 http://dl.example/omvo-1.2.1.tar.gz\n"},
        {from("/offer", {version, "1.2.1"}), "up to date\n"},
        {from("/ten", {version, "1.9"}), "up to date\n"},
        // Without --own-version: this program's own version.
        {from("/far-ahead"), "newer 99.0 https://dl.example/omvo-99\n"},
        {from("/behind"), "up to date\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun run = cli(c.args);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(UpdateCheckCommandTest, SaysWhyThereIsNoAnswerInOneLine)
{
    // A port just given up has no listener, which makes the connection fail at once without
    // leaving this machine.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();
    const QString missing = mServer.url(QStringLiteral("/missing"));
    struct Case
    {
        QStringList args;
        QString line;
    };
    // The texts are matched letter for letter, so a change of wording in the program has to be
    // made here too. The refused address is followed by a network reason, which is why the check
    // below looks for a part and not for the whole line.
    const Case cases[] = {
        {from("/other"), QStringLiteral("Cann not find \"%1\" signature in the update file")
                             .arg(QLatin1String(Variant::kUpdateSignature))},
        {from("/no-address"), "Cann not find URL in the update file"},
        {from("/missing"),
         "cannot read the update file " + missing + ": Error: Requested URL not found."},
        {{"update-check", "--from", refused}, "cannot read the update file " + refused},
        {{"update-check", "--from"}, "--from needs a value"},
        {{"update-check", "--since", "today"}, "usage: update-check"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun run = cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_THAT(
            run.err.toStdString(),
            HasSubstr(QString(QLatin1String(Variant::kCliName) + ": " + c.line).toStdString()));
    }
}

// The host is fixed when the tests are built, so a given build runs just one branch. With a host
// the answer depends on the network, and all that can be asserted is that neither stream complains
// of a missing host.
TEST_F(UpdateCheckCommandTest, TheBuildsUpdateHostIsTheDefault)
{
    const ProgramRun run = cli({QStringLiteral("update-check")});
    if (QStringLiteral(OMVO_UPDATE_HOST).isEmpty()) {
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err.toStdString(), HasSubstr("no update host"));
    } else {
        EXPECT_THAT((run.out + run.err).toStdString(), Not(HasSubstr("no update host")));
    }
}

TEST_F(UpdateCheckCommandTest, TheApplicationsDailyCheckIsLeftAlone)
{
    // An hour is well inside a day, so a check that kept to the daily limit would stay silent
    // here.
    const QDateTime shownAnHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    OmvoPrefs::setDate(shownAnHourAgo, OmvoPrefs::kLastTimeCheckedUpdate);
    OmvoPrefs::prefs().sync();

    const ProgramRun run = cli(from("/offer", {"--own-version", "1.0"}));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "newer 1.2.1 http://dl.example/omvo-1.2.1.tar.gz\n");
    // Exactly one request: obeying the daily limit would give 0, and asking twice would give 2.
    EXPECT_EQ(mServer.seen().size(), 1U) << "asked although an update was shown an hour ago";

    // Picks up whatever the command may have written to the settings; without it the comparison
    // could pass on this process's own copy.
    OmvoPrefs::prefs().sync();
    EXPECT_EQ(OmvoPrefs::getDateForKey(OmvoPrefs::kLastTimeCheckedUpdate).toDateTime(),
              shownAnHourAgo);
}

} // namespace
