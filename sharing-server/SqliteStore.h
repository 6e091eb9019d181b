#pragma once

#include "KwibbelStore.h"
#include "LoginFailures.h"
#include "SqliteConnection.h"

#include <mutex>

// The store of one server: SQLite in the data folder, the audio of recordings and of takes in
// progress as files beside it. Failed logins are counted in memory.
class SqliteStore : public KwibbelStore
{
public:
    SqliteStore(const std::filesystem::path &dataDir, Limits limits);
    ~SqliteStore() override;

    // The database's file in a data folder.
    static std::filesystem::path databasePath(const std::filesystem::path &dataDir);

    bool userExists(std::int32_t userId) override;
    std::string userName(std::int32_t userId) override;
    std::string shownName(std::int32_t userId) override;
    void setShownName(std::int32_t userId, const std::string &name) override;

    KwibbelRecording addRecording(std::int32_t userId, std::uint32_t duration,
                                  const std::string &incoming) override;
    std::optional<KwibbelRecording> findRecording(std::int64_t id, std::int64_t code) override;
    bool removeRecording(std::int64_t id, std::int64_t code) override;
    bool setTitle(std::int32_t userId, std::int64_t id, const std::string &title) override;
    std::vector<KwibbelRecording> recordingsOf(std::int32_t userId) override;
    std::uint64_t storedBytes(std::int32_t userId) override;
    bool setExpiry(std::int32_t userId, std::int64_t id, std::int64_t expires) override;
    int removeExpiredAudio() override;
    // Every account's, the oldest first.
    std::vector<KwibbelRecording> allRecordings();
    UniqueFd openAudio(std::int64_t id) override;

    std::optional<std::string> addPart(const Part &part, const std::string &incoming,
                                       std::optional<KwibbelRecording> &finished) override;
    KwibbelSession addSession(std::int32_t userId) override;
    std::optional<KwibbelSession> findSession(const std::string &token,
                                              std::chrono::milliseconds expiry) override;
    void removeSession(const std::string &token) override;
    int removeIdleSessions(std::chrono::milliseconds expiry) override;
    int removeAbandonedTakes() override;

    LoginFailures &loginFailures() override { return mLoginFailures; }

    // Where the audio of takes in progress is, and the file name of a take's, which throws for
    // a guid that is not one (isGuid).
    const DataFolder &partsFolder() const { return mParts; }
    static std::string takeName(const std::string &guid);
    // The open database, for a copy of the whole store elsewhere; the store must not be used
    // meanwhile.
    sqlite3 *database() { return mDb; }

protected:
    std::optional<StoredLogin> storedLogin(const std::string &name) override;
    std::int32_t insertUser(const std::string &name, const std::string &hash) override;

private:
    void execute(const char *sql);
    // Brings a store of an older version up to this one.
    void upgrade();
    void upgradeFirstTables();
    // With mMutex held.
    bool userKnown(std::int32_t userId);
    // The recording's row; its audio is moved in by the caller, in the same transaction.
    KwibbelRecording insertRecording(std::int32_t userId, std::uint32_t duration);
    void dropTake(const std::string &guid);
    // The key of the login form's tokens, in the data folder.
    std::string formKey() const;

    std::mutex mMutex;
    DataFolder mParts;
    SqliteConnection mDb;
    MemoryLoginFailures mLoginFailures;
};
