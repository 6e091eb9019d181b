// A data folder of an earlier kwibbel-server keeps working: its recordings get the time their
// audio was written and its accounts show their user names. Logins are kept in the store.
#include "SqliteStore.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

TEST(KwibbelStoreTest, AStoreOfAnEarlierVersionIsBroughtUpToDate)
{
    const fs::path folder = TestEnvironment::makeFolder(QStringLiteral("earlier")).toStdString();
    fs::create_directories(folder / "audio");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "kwibbel.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, R"(
        CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, hash TEXT NOT NULL);
        CREATE TABLE recordings (
            id INTEGER PRIMARY KEY AUTOINCREMENT, code INTEGER NOT NULL,
            user_id INTEGER NOT NULL, duration INTEGER NOT NULL, title TEXT NOT NULL DEFAULT '');
        CREATE TABLE takes (
            guid TEXT PRIMARY KEY, user_id INTEGER NOT NULL, next_num INTEGER NOT NULL,
            bytes INTEGER NOT NULL, updated INTEGER NOT NULL DEFAULT 0,
            recording_id INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE take_parts (
            guid TEXT NOT NULL, num INTEGER NOT NULL, digest TEXT NOT NULL,
            PRIMARY KEY (guid, num));
        INSERT INTO users VALUES (7, 'alice', 'no hash');
        INSERT INTO recordings VALUES (1, 11, 7, 42, 'Old one');
        INSERT INTO recordings VALUES (2, 22, 7, 3, '');
    )",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    // The first recording's audio was written in March 2021; the second's is lost.
    TestEnvironment::writeFile(QString::fromStdString((folder / "audio/1.mp3").string()), "mp3");
    const auto march2021 = std::chrono::sys_seconds(std::chrono::seconds(1615000000));
    fs::last_write_time(folder / "audio/1.mp3", std::chrono::file_clock::from_sys(march2021));

    const auto before = std::chrono::system_clock::now();
    SqliteStore store(folder, {});
    const auto old = store.findRecording(1, 11);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->title, "Old one");
    EXPECT_EQ(old->duration, 42u);
    EXPECT_EQ(old->created, 1615000000000);
    EXPECT_EQ(old->sender, "alice");
    // Links of then work until their owners say otherwise.
    EXPECT_EQ(old->expires, 0);
    EXPECT_EQ(store.removeExpiredAudio(), 0);
    const auto lost = store.findRecording(2, 22);
    ASSERT_TRUE(lost);
    EXPECT_GE(
        lost->created,
        std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count());
    EXPECT_EQ(store.shownName(7), "alice");
    store.setShownName(7, "Alice L.");
    EXPECT_EQ(store.findRecording(1, 11)->sender, "Alice L.");
    EXPECT_EQ(store.recordingsOf(7).size(), 2u);
    // An expiry of the past: the audio goes, the recording stays to tell its link expired.
    EXPECT_FALSE(store.setExpiry(8, 1, 1000));
    ASSERT_TRUE(store.setExpiry(7, 1, 1000));
    EXPECT_EQ(store.removeExpiredAudio(), 1);
    EXPECT_FALSE(fs::exists(folder / "audio/1.mp3"));
    EXPECT_EQ(store.findRecording(1, 11)->expires, 1000);
    EXPECT_EQ(store.removeExpiredAudio(), 0);
    EXPECT_TRUE(store.addSession(7).token.size() > 0) << "the tables added since are there";
}

TEST(KwibbelStoreTest, LoginsOutliveTheStoreAndKeepNoTokenInTheClear)
{
    const fs::path folder = TestEnvironment::makeFolder(QStringLiteral("sessions")).toStdString();
    // Declared outside the block so that the token and the csrf value outlive the first store,
    // which is destroyed before the second opens.
    KwibbelSession session;
    {
        SqliteStore store(folder, {});
        session = store.addSession(store.addUser("alice", "pw"));
        EXPECT_EQ(session.token.size(), 64u);
        EXPECT_NE(session.csrf, session.token);
    }
    SqliteStore store(folder, {});
    const auto found = store.findSession(session.token, std::chrono::hours(1));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userId, session.userId);
    EXPECT_EQ(found->csrf, session.csrf);
    // One character too many must not match, so a token that merely begins right is not enough; an
    // empty one finds nothing either.
    EXPECT_FALSE(store.findSession(session.token + "0", std::chrono::hours(1)));
    EXPECT_FALSE(store.findSession("", std::chrono::hours(1)));
    // With write-ahead logging, rows committed lately can still be in the -wal file and not yet in
    // the main one, so both are searched while the second store is open.
    for (const char *file : {"kwibbel.sqlite", "kwibbel.sqlite-wal"}) {
        const QByteArray bytes =
            TestEnvironment::readFile(QString::fromStdString((folder / file).string()));
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(session.token))) << file;
    }
    store.removeSession(session.token);
    EXPECT_FALSE(store.findSession(session.token, std::chrono::hours(1)));
}

TEST(KwibbelStoreTest, AStoreOfANewerVersionIsLeftAlone)
{
    const fs::path folder = TestEnvironment::makeFolder(QStringLiteral("newer")).toStdString();
    {
        SqliteStore store(folder, {});
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "kwibbel.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt *version = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    const int current = sqlite3_column_int(version, 0);
    // An unfinalized statement would make sqlite3_close fail with SQLITE_BUSY and leave the
    // database open.
    sqlite3_finalize(version);
    EXPECT_GE(current, 2);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(current + 1)).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_THROW(SqliteStore(folder, {}), std::runtime_error);
}
