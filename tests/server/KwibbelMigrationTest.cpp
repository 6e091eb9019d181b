// A kwibbel-server on SQLite moves to PostgreSQL with one command: accounts with their
// passwords, recordings with their audio and links, logins, and takes in progress, which go on
// there. A database that holds accounts already is left alone. Runs under
// tests/support/with-postgres.
#include "KwibbelRequests.h"
#include "KwibbelServerProcess.h"
#include "LoginForm.h"
#include "QStringPrinter.h"
#include "RecordingLink.h"
#include "TestEnvironment.h"
#include "UserIdCodes.h"

#include <QFileInfo>
#include <QUuid>

#include <gmock/gmock.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// The same text is the guid in the requests and, in the link cases further down, the stem of the
// take's file under parts.
std::string newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Takes the id out of a recording's link and drops the code. A link that does not parse marks the
// test failed but does not stop it.
std::int32_t recordingId(const std::string &link)
{
    std::int32_t id = 0, code = 0;
    EXPECT_TRUE(ExtractRecIDRecCodeFromLink(link, id, code)) << link;
    return id;
}

// The parent folder need not exist beforehand: nothing here makes outside/incoming before a file
// is written into it, so this counts on writeFile for that.
void write(const fs::path &file, const std::string &content)
{
    TestEnvironment::writeFile(QString::fromStdString(file.string()),
                               QByteArray::fromStdString(content));
}

// The accounts a database holds, none before its tables are made.
int accountsIn(const KwibbelServerProcess &database)
{
    // Asks the catalogue first, since a count on a missing users table would be an SQL error and
    // not 0. The answer is trimmed before it is compared.
    if (database.query(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'users'"))
            .trimmed() == "0")
        return 0;
    return database.query(QStringLiteral("SELECT count(*) FROM users")).trimmed().toInt();
}

// Fills a data folder through a running server, stops it, migrates, then starts a server on the
// new database and uses the links, guids and cookie handed out by the old one.
TEST(KwibbelMigrationTest, ADataFolderMovesToADatabaseWithAllItHolds)
{
    // With a null database name the server keeps its data in its folder, as SQLite. The braces
    // matter too: with QString() this line would declare a function.
    KwibbelServerProcess folder(QString{});
    const KwibbelRequests::Account alice{
        "alice", "alice-password",
        folder.addUser(QStringLiteral("alice"), QStringLiteral("alice-password")).toStdString()};
    // Bob uploads nothing and never logs in here; his id is kept to show after the move that his
    // password still yields the same account.
    const QString bobId = folder.addUser(QStringLiteral("bob"), QStringLiteral("bob-password"));
    // Links name the host, whichever server makes them.
    const QStringList options{"--public-host", "kwibbel.test"};
    folder.start(options);
    const int port = folder.port();
    const std::string whole = KwibbelRequests::post(
        port, "?mode=upl_rec&duration=12&userid=" + alice.userId, "whole recording", alice);
    const std::string finishedTake = newGuid();
    ASSERT_EQ(KwibbelRequests::part(port, finishedTake, 0, false, "first ", alice), "OK");
    const std::string inParts =
        KwibbelRequests::part(port, finishedTake, 1, true, "and last", alice);
    ASSERT_THAT(inParts, HasSubstr("/rec.aspx?id="));
    // The last recording is removed: its id is not given again.
    const std::string removed = KwibbelRequests::post(
        port, "?mode=upl_rec&duration=1&userid=" + alice.userId, "gone", alice);
    {
        httplib::Client client("127.0.0.1", port);
        client.set_basic_auth(alice.name, alice.password);
        std::int32_t id = 0, code = 0;
        // Deleting needs the code as well as the id, so the link is taken apart here and not with
        // recordingId.
        ASSERT_TRUE(ExtractRecIDRecCodeFromLink(removed, id, code));
        ASSERT_EQ(client
                      .Get("/omvomonitorserver/go.aspx?mode=del_rec&recid=" + std::to_string(id) +
                           "&reccode=" + std::to_string(code))
                      ->body,
                  "OK");
    }
    // This take stays open across the move: part 0 goes to the old server, part 1 to the new one.
    const std::string going = newGuid();
    ASSERT_EQ(KwibbelRequests::part(port, going, 0, false, "begun ", alice), "OK");
    httplib::Headers session;
    {
        httplib::Client browser("127.0.0.1", port);
        const auto login = postLogin(browser, {{"name", alice.name}, {"password", alice.password}});
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 303);
        session = cookieOf(login);
    }
    // The server ends before the copy, so nothing writes to the folder while it is read.
    folder.stop();

    // Made without a name, this one has a new PostgreSQL database of its own. The migration fills
    // it before any server is started on it.
    KwibbelServerProcess database;
    ASSERT_FALSE(database.database().isEmpty()) << "needs tests/support/with-postgres";
    const QStringList migrate{"migrate", "--from", folder.dataDir(), "--to", database.database()};
    QString output;
    // The counts expected below: alice and bob; the recording sent whole and the one sent in
    // parts, without the removed one; one login; the finished and the open take, with 2 + 1 parts.
    // The bytes are 15 + 14 + 6 = 35, so the finished take's audio counts once, as its recording.
    ASSERT_EQ(KwibbelServerProcess::command(migrate, output), 0) << output;
    // The finished take is kept for a repeat of its last part.
    EXPECT_THAT(
        output.toStdString(),
        HasSubstr("copied 2 accounts, 2 recordings, 1 logins, 2 takes with 3 parts, " +
                  std::to_string(std::string("whole recordingfirst and lastbegun ").size()) +
                  " bytes of audio"));

    // The options must be those of the old server, because a link made here is compared with one
    // made there, host included.
    database.start(options);
    const int moved = database.port();
    EXPECT_EQ(KwibbelRequests::audio(moved, whole), "whole recording");
    EXPECT_EQ(KwibbelRequests::audio(moved, inParts), "first and last");
    // A repeat of the last part must find the finished take and answer with its old link, not make
    // another recording; the count of 3 further down would show one.
    EXPECT_EQ(KwibbelRequests::part(moved, finishedTake, 1, true, "and last", alice), inParts);
    const std::string ended = KwibbelRequests::part(moved, going, 1, true, "and ended", alice);
    ASSERT_THAT(ended, HasSubstr("/rec.aspx?id="));
    EXPECT_EQ(KwibbelRequests::audio(moved, ended), "begun and ended");
    // The highest id given has to move too, not just the rows. Had the three uploads got ids 1, 2
    // and 3, the copied rows would end at 2, and counting on from them would give the removed 3
    // again.
    EXPECT_GT(recordingId(ended), recordingId(removed));

    httplib::Client client("127.0.0.1", moved);
    EXPECT_EQ(
        client.Get("/omvomonitorserver/go.aspx?mode=get_user&login=bob&password=bob-password")
            ->body,
        bobId.toStdString());
    // The page is asked for with the cookie of the old server, so the logout link shows only if
    // the login itself was copied.
    const auto codes = UserIdCodes::encode(std::stoi(alice.userId));
    const auto profile = client.Get("/profile.aspx?c1=" + std::to_string(codes.c1) +
                                        "&c2=" + std::to_string(codes.c2),
                                    session);
    ASSERT_TRUE(profile);
    EXPECT_THAT(profile->body, HasSubstr("/logout.aspx")) << "the login holds";

    // Once more into the database, which has accounts now: refused, and nothing changes.
    EXPECT_EQ(KwibbelServerProcess::command(migrate, output), 1);
    EXPECT_THAT(output.toStdString(), HasSubstr("has accounts or recordings already"));
    // The three are the two copied recordings and the take ended after the move; a second copy
    // would have added to them.
    EXPECT_EQ(database.stored().recordings.size(), 3);
    // A folder without a server's data (a mistyped path) is not taken for an empty one.
    const QString nothing = TestEnvironment::root() + "/no-such-folder";
    EXPECT_EQ(
        KwibbelServerProcess::command(
            {"migrate", "--from", nothing, "--to", KwibbelServerProcess::newDatabase()}, output),
        1);
    EXPECT_THAT(output.toStdString(), HasSubstr("holds no data of kwibbel-server"));
    // Looking for data in a missing folder must not create it.
    EXPECT_FALSE(QFileInfo::exists(nothing));
}

// What the copy would take from elsewhere, or what it would leave out: a link in place of a
// file or folder of the data folder, a take whose guid is a path. The copy is refused with what
// it met, the database stays empty, and nothing outside is read or removed.
TEST(KwibbelMigrationTest, AFolderThatLeadsElsewhereIsNotCopied)
{
    const fs::path outside = TestEnvironment::makeFolder(QStringLiteral("outside")).toStdString();
    const std::string secret = "another user's secret";
    // The same text goes into three files outside the data folder, which the cases point at and
    // the end of each round checks.
    write(outside / "secret", secret);
    write(outside / "victim.part", secret);
    write(outside / "incoming" / "kept", secret);
    // The real entry has to go first, as create_symlink fails on a path that exists; remove_all
    // accepts a missing one. Returns the entry's path, with which the refusal is expected to
    // begin.
    const auto linked = [&](const fs::path &entry, const fs::path &to) {
        fs::remove_all(entry);
        fs::create_symlink(to, entry);
        return entry.string();
    };
    // Each fault changes the folder of a stopped server and returns the start of the expected
    // message; refusal is the rest, and the two are joined for the check.
    const struct
    {
        const char *what;
        // Puts the fault into the folder; the text the refusal begins with.
        std::function<std::string(const fs::path &folder, const std::string &recording,
                                  const std::string &take)>
            fault;
        const char *refusal;
    } cases[] = {
        {"a recording's audio that is a link",
         [&](const fs::path &folder, const std::string &recording, const std::string &) {
             return linked(folder / "audio" / (recording + ".mp3"), outside / "secret");
         },
         " is a symbolic link or no plain file; nothing was copied"},
        {"a take's audio that is a link",
         [&](const fs::path &folder, const std::string &, const std::string &take) {
             return linked(folder / "parts" / (take + ".part"), outside / "secret");
         },
         " is a symbolic link or no plain file; nothing was copied"},
        {"a take whose guid is a path",
         [&](const fs::path &folder, const std::string &, const std::string &) {
             // From parts, two steps up lead out of the data folder to its neighbour outside, so
             // with ".part" added this names victim.part. The check on the next line proves that
             // the path really reaches the file, without which the case would show nothing.
             const std::string guid = "../../outside/victim";
             EXPECT_TRUE(fs::exists(folder / "parts" / (guid + ".part")));
             sqlite3 *db = nullptr;
             EXPECT_EQ(sqlite3_open((folder / "kwibbel.sqlite").c_str(), &db), SQLITE_OK);
             // The row looks like a take whose part 0 has come: next_num is 1, and 21 is the
             // length of the secret in victim.part. Alice is the only user, so the SELECT adds one
             // row.
             const std::string insert =
                 "INSERT INTO takes (guid, user_id, next_num, bytes, updated) "
                 "SELECT '" +
                 guid + "', id, 1, 21, 0 FROM users";
             EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                 << sqlite3_errmsg(db);
             // Closed only after sqlite3_errmsg has been read, which needs the open handle.
             sqlite3_close(db);
             return "the take \"" + guid + "\"";
         },
         " of the data folder has no guid that the server gives takes; nothing was copied"},
        {"an incoming folder that is a link",
         [&](const fs::path &folder, const std::string &, const std::string &) {
             return linked(folder / "incoming", outside / "incoming");
         },
         " is a symbolic link"},
        {"a database that is a link",
         [&](const fs::path &folder, const std::string &, const std::string &) {
             // The database is moved, not replaced, so the link leads to valid data and only the
             // link itself can be the reason for the refusal.
             fs::rename(folder / "kwibbel.sqlite", outside / "kwibbel.sqlite");
             fs::create_symlink(outside / "kwibbel.sqlite", folder / "kwibbel.sqlite");
             return std::string("kwibbel.sqlite");
         },
         ": it is a symbolic link"},
    };
    // Every case gets a new folder and a new database, so no fault carries over into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KwibbelServerProcess folder(QString{});
        const KwibbelRequests::Account alice{
            "alice", "alice-password",
            folder.addUser(QStringLiteral("alice"), QStringLiteral("alice-password"))
                .toStdString()};
        folder.start();
        const std::string link = KwibbelRequests::post(
            folder.port(), "?mode=upl_rec&duration=3&userid=" + alice.userId, "audio", alice);
        const std::string take = newGuid();
        ASSERT_EQ(KwibbelRequests::part(folder.port(), take, 0, false, "begun", alice), "OK");
        // The recording and the open take give the cases real files to replace; the server must be
        // down before they are touched.
        folder.stop();
        const std::string faulty =
            c.fault(folder.dataDir().toStdString(), std::to_string(recordingId(link)), take);

        KwibbelServerProcess database;
        QString output;
        EXPECT_EQ(KwibbelServerProcess::command(
                      {"migrate", "--from", folder.dataDir(), "--to", database.database()}, output),
                  1)
            << output;
        EXPECT_THAT(output.toStdString(), HasSubstr(faulty + c.refusal));
        // The refusal may come before or after the tables are made; accountsIn gives 0 for both.
        EXPECT_EQ(accountsIn(database), 0);
        EXPECT_EQ(TestEnvironment::readFile(QString::fromStdString((outside / "secret").string())),
                  QByteArray::fromStdString(secret));
        EXPECT_TRUE(fs::exists(outside / "victim.part"));
        // Shows that the command did not clear the folder behind the incoming link.
        EXPECT_TRUE(fs::exists(outside / "incoming" / "kept"));
    }
}

} // namespace
