#pragma once

#include "KwibbelStore.h"
#include "PostgresLoginFailures.h"
#include "PostgresPool.h"

// The store that several servers share: everything in a PostgreSQL database, the audio in rows
// of at most a mebibyte. Each server keeps the audio it serves, and the waveforms it draws, as
// files in its own data folder; a recording's audio never changes, so they are never stale.
// A take's parts may come to any of the servers: each part locks its take, and the rules of a
// take are applied to what the database holds.
class PostgresStore : public KwibbelStore
{
public:
    PostgresStore(const std::filesystem::path &dataDir, const std::string &url, Limits limits);
    ~PostgresStore() override;

    // Brings the database's schema up to this version, or makes it in an empty database.
    static void prepare(const std::string &url);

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

    // The connection string it was opened with.
    const std::string &url() const { return mUrl; }

protected:
    std::optional<StoredLogin> storedLogin(const std::string &name) override;
    std::int32_t insertUser(const std::string &name, const std::string &hash) override;

private:
    static void upgrade(PostgresPool &pool);
    // The recording's row with a new code; its audio is written in the same transaction.
    static KwibbelRecording insertRecording(pqxx::work &db, std::int32_t userId,
                                            std::uint32_t duration, std::int64_t audio);
    // Copies the audio of a recording into the open file; false when it has none (removed).
    bool fetchAudio(std::int64_t id, int to);
    // The upload of that name in the incoming folder, open; throws when it cannot be read.
    UniqueFd openUpload(const std::string &incoming) const;

    const std::string mUrl;
    PostgresPool mPool;
    PostgresLoginFailures mLoginFailures;
};
