// kwibbel-server takes nothing of its data folder's own entries on trust: a link in place of
// one of its folders stops the start, a link in place of a file is neither served nor written
// through, a folder swapped for a link while it runs leads nowhere outside, and a take whose
// guid is a path names no file.
#include "KwibbelRequests.h"
#include "KwibbelServerProcess.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "TestMp3.h"

#include <QTest>
#include <QUuid>

#include <gmock/gmock.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr const char *kSecret = "another user's secret";
constexpr const char *kPassword = "alice-password";

std::string newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string contentOf(const fs::path &file)
{
    return TestEnvironment::readFile(QString::fromStdString(file.string())).toStdString();
}

void write(const fs::path &file, const std::string &content)
{
    TestEnvironment::writeFile(QString::fromStdString(file.string()),
                               QByteArray::fromStdString(content));
}

// "?id=..&code=.." of a recording link.
std::string recordingQuery(const std::string &link)
{
    std::int32_t id = 0, code = 0;
    EXPECT_TRUE(ExtractRecIDRecCodeFromLink(link, id, code)) << link;
    return "?id=" + std::to_string(id) + "&code=" + std::to_string(code);
}

std::string recordingId(const std::string &link)
{
    std::int32_t id = 0, code = 0;
    EXPECT_TRUE(ExtractRecIDRecCodeFromLink(link, id, code)) << link;
    return std::to_string(id);
}

class KwibbelDataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mAlice = {"alice", kPassword, mServer.addUser("alice", kPassword).toStdString()};
        mOutside = TestEnvironment::makeFolder(QStringLiteral("outside")).toStdString();
        write(mOutside / "secret", kSecret);
    }

    bool onSqlite() const { return mServer.database().isEmpty(); }
    fs::path data(const std::string &entry) const
    {
        return fs::path(mServer.dataDir().toStdString()) / entry;
    }
    std::string log() const { return TestEnvironment::readFile(mServer.logPath()).toStdString(); }
    httplib::Client client() const { return httplib::Client("127.0.0.1", mServer.port()); }

    // A recording of Alice's: its link.
    std::string upload(const std::string &bytes)
    {
        return KwibbelRequests::post(
            mServer.port(), "?mode=upl_rec&duration=3&userid=" + mAlice.userId, bytes, mAlice);
    }

    KwibbelServerProcess mServer;
    KwibbelRequests::Account mAlice;
    fs::path mOutside;
};

TEST_F(KwibbelDataFolderTest, AFolderOrDatabaseThatIsALinkStopsTheStart)
{
    const struct
    {
        const char *entry;
        bool folder;
        bool sqliteOnly;
    } cases[] = {
        {"incoming", true, false},
        {"audio", true, false},
        {"parts", true, true},
        {"kwibbel.sqlite", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        KwibbelServerProcess server(
            mServer.database().isEmpty() ? QString() : KwibbelServerProcess::newDatabase());
        if (c.sqliteOnly && !server.database().isEmpty())
            continue;
        server.addUser(QStringLiteral("alice"), QString::fromLatin1(kPassword));
        const fs::path entry = fs::path(server.dataDir().toStdString()) / c.entry;
        // What is there goes elsewhere, and the link leads to it; a file beside it there is
        // what a cleanup of the folder would remove.
        const fs::path elsewhere = mOutside / c.entry;
        fs::rename(entry, elsewhere);
        if (c.folder)
            write(elsewhere / "kept", "not the server's");
        fs::create_symlink(elsewhere, entry);

        try {
            server.start();
            ADD_FAILURE() << "the server started";
        } catch (const std::runtime_error &failure) {
            EXPECT_THAT(failure.what(),
                        HasSubstr(c.folder ? entry.string() + " is a symbolic link"
                                           : "kwibbel.sqlite: it is a symbolic link"));
        }
        if (c.folder) {
            EXPECT_EQ(contentOf(elsewhere / "kept"), "not the server's");
        }
    }
}

TEST_F(KwibbelDataFolderTest, AFileThatIsALinkIsNeitherServedNorWrittenThrough)
{
    mServer.start();
    const std::string link = upload(TestMp3::encode(TestMp3::tone(1, 0.5f)).toStdString());
    const std::string id = recordingId(link);
    const std::string query = recordingQuery(link);
    ASSERT_EQ(client().Get("/waveform.aspx" + query)->status, 200);
    fs::create_directories(data("drivers"));
    write(data("drivers/osu.ini"), "[update]\n");
    ASSERT_EQ(client().Get("/drivers/osu.ini")->status, 200);

    const struct
    {
        std::string entry;
        std::string address;
        // A picture found replaced is drawn again in place of the link.
        bool drawnAgain;
    } cases[] = {
        {"audio/" + id + ".png", "/waveform.aspx" + query, true},
        {"audio/" + id + ".mp3", "/audio.aspx" + query, false},
        {"drivers/osu.ini", "/drivers/osu.ini", false},
        {"drivers", "/drivers/osu.ini", false},
    };
    write(mOutside / "osu.ini", kSecret);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        fs::remove_all(data(c.entry));
        fs::create_symlink(c.entry == "drivers" ? mOutside : mOutside / "secret", data(c.entry));
        const auto reply = client().Get(c.address);
        ASSERT_TRUE(reply);
        EXPECT_THAT(reply->body, Not(HasSubstr(kSecret)));
        if (c.drawnAgain) {
            EXPECT_EQ(reply->status, 200);
            EXPECT_THAT(reply->body, StartsWith("\x89PNG"));
        } else {
            EXPECT_EQ(reply->status, 404);
            EXPECT_THAT(log(), HasSubstr(data(c.entry).string() + " is a symbolic link"));
        }
        EXPECT_EQ(contentOf(mOutside / "secret"), kSecret);
    }

    // A take's audio so far, kept in the data folder on SQLite only.
    if (!onSqlite())
        return;
    const std::string guid = newGuid();
    ASSERT_EQ(KwibbelRequests::part(mServer.port(), guid, 0, false, "begun ", mAlice), "OK");
    fs::remove(data("parts/" + guid + ".part"));
    fs::create_symlink(mOutside / "secret", data("parts/" + guid + ".part"));
    EXPECT_THAT(KwibbelRequests::part(mServer.port(), guid, 1, true, "and ended", mAlice),
                StartsWith("Error:"));
    EXPECT_EQ(contentOf(mOutside / "secret"), kSecret);
}

TEST_F(KwibbelDataFolderTest, AFolderSwappedForALinkWhileServingLeadsNowhereOutside)
{
    mServer.start();
    const std::string first = upload("first recording");
    ASSERT_EQ(KwibbelRequests::audio(mServer.port(), first), "first recording");
    const std::string guid = newGuid();
    ASSERT_EQ(KwibbelRequests::part(mServer.port(), guid, 0, false, "a take ", mAlice), "OK");

    // Each folder moves aside, and a link to a folder outside takes its place; the one for the
    // audio holds a file of the name the first recording's has.
    std::vector<std::string> folders{"audio", "incoming"};
    if (onSqlite())
        folders.emplace_back("parts");
    for (const std::string &folder : folders) {
        fs::rename(data(folder), data(folder + ".moved"));
        fs::create_directories(mOutside / folder);
        fs::create_symlink(mOutside / folder, data(folder));
    }
    write(mOutside / "audio" / (recordingId(first) + ".mp3"), kSecret);

    EXPECT_EQ(KwibbelRequests::audio(mServer.port(), first), "first recording");
    const std::string second = upload("second recording");
    EXPECT_EQ(KwibbelRequests::audio(mServer.port(), second), "second recording");
    const std::string ended =
        KwibbelRequests::part(mServer.port(), guid, 1, true, "in two parts", mAlice);
    EXPECT_EQ(KwibbelRequests::audio(mServer.port(), ended), "a take in two parts");

    EXPECT_TRUE(fs::is_empty(mOutside / "incoming"));
    if (onSqlite()) {
        EXPECT_TRUE(fs::is_empty(mOutside / "parts"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(mOutside / "audio"), fs::directory_iterator()),
              1);
    EXPECT_EQ(contentOf(mOutside / "audio" / (recordingId(first) + ".mp3")), kSecret);
    EXPECT_EQ(contentOf(data("audio.moved/" + recordingId(second) + ".mp3")), "second recording");
}

TEST_F(KwibbelDataFolderTest, ATakeWhoseGuidIsAPathNamesNoFile)
{
    if (!onSqlite())
        GTEST_SKIP() << "the takes' audio is in the database, not in the data folder";
    // A take as a database put together elsewhere may hold it, long abandoned; its file would
    // be outside the data folder.
    const std::string guid = "../../outside/victim";
    write(mOutside / "victim.part", "not the server's");
    ASSERT_TRUE(fs::exists(data("parts") / (guid + ".part")));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(data("kwibbel.sqlite").c_str(), &db), SQLITE_OK);
    const std::string insert = "INSERT INTO takes (guid, user_id, next_num, bytes, updated) "
                               "VALUES ('" +
                               guid + "', " + mAlice.userId + ", 1, 16, 0)";
    EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    mServer.start({"--take-expiry", "1"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log().find("\"" + guid + "\" is no take's guid") != std::string::npos; },
        10000))
        << log();
    EXPECT_EQ(contentOf(mOutside / "victim.part"), "not the server's");
}

} // namespace
