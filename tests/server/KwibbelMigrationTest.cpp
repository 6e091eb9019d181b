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

#include <string>

using testing::HasSubstr;

namespace {

std::string newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::int32_t recordingId(const std::string &link)
{
    std::int32_t id = 0, code = 0;
    EXPECT_TRUE(ExtractRecIDRecCodeFromLink(link, id, code)) << link;
    return id;
}

TEST(KwibbelMigrationTest, ADataFolderMovesToADatabaseWithAllItHolds)
{
    KwibbelServerProcess folder(QString{});
    const KwibbelRequests::Account alice{
        "alice", "alice-password",
        folder.addUser(QStringLiteral("alice"), QStringLiteral("alice-password")).toStdString()};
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
        ASSERT_TRUE(ExtractRecIDRecCodeFromLink(removed, id, code));
        ASSERT_EQ(client
                      .Get("/omvomonitorserver/go.aspx?mode=del_rec&recid=" + std::to_string(id) +
                           "&reccode=" + std::to_string(code))
                      ->body,
                  "OK");
    }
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
    folder.stop();

    KwibbelServerProcess database;
    ASSERT_FALSE(database.database().isEmpty()) << "needs tests/support/with-postgres";
    const QStringList migrate{"migrate", "--from", folder.dataDir(), "--to", database.database()};
    QString output;
    ASSERT_EQ(KwibbelServerProcess::command(migrate, output), 0) << output;
    // The finished take is kept for a repeat of its last part.
    EXPECT_THAT(
        output.toStdString(),
        HasSubstr("copied 2 accounts, 2 recordings, 1 logins, 2 takes with 3 parts, " +
                  std::to_string(std::string("whole recordingfirst and lastbegun ").size()) +
                  " bytes of audio"));

    database.start(options);
    const int moved = database.port();
    EXPECT_EQ(KwibbelRequests::audio(moved, whole), "whole recording");
    EXPECT_EQ(KwibbelRequests::audio(moved, inParts), "first and last");
    EXPECT_EQ(KwibbelRequests::part(moved, finishedTake, 1, true, "and last", alice), inParts);
    const std::string ended = KwibbelRequests::part(moved, going, 1, true, "and ended", alice);
    ASSERT_THAT(ended, HasSubstr("/rec.aspx?id="));
    EXPECT_EQ(KwibbelRequests::audio(moved, ended), "begun and ended");
    EXPECT_GT(recordingId(ended), recordingId(removed));

    httplib::Client client("127.0.0.1", moved);
    EXPECT_EQ(
        client.Get("/omvomonitorserver/go.aspx?mode=get_user&login=bob&password=bob-password")
            ->body,
        bobId.toStdString());
    const auto codes = UserIdCodes::encode(std::stoi(alice.userId));
    const auto profile = client.Get("/profile.aspx?c1=" + std::to_string(codes.c1) +
                                        "&c2=" + std::to_string(codes.c2),
                                    session);
    ASSERT_TRUE(profile);
    EXPECT_THAT(profile->body, HasSubstr("/logout.aspx")) << "the login holds";

    // Once more into the database, which has accounts now: refused, and nothing changes.
    EXPECT_EQ(KwibbelServerProcess::command(migrate, output), 1);
    EXPECT_THAT(output.toStdString(), HasSubstr("has accounts or recordings already"));
    EXPECT_EQ(database.stored().recordings.size(), 3);
    // A folder without a server's data (a mistyped path) is not taken for an empty one.
    const QString nothing = TestEnvironment::root() + "/no-such-folder";
    EXPECT_EQ(
        KwibbelServerProcess::command(
            {"migrate", "--from", nothing, "--to", KwibbelServerProcess::newDatabase()}, output),
        1);
    EXPECT_THAT(output.toStdString(), HasSubstr("holds no data of kwibbel-server"));
    EXPECT_FALSE(QFileInfo::exists(nothing));
}

} // namespace
