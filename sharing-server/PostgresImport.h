#pragma once

#include "KwibbelStore.h"

#include <pqxx/connection>
#include <pqxx/transaction>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Fills an empty store database of the current schema with the contents of another store, in
// one transaction: rows keep their ids, and the audio comes from files.
class PostgresImport
{
public:
    // Refuses a database that has accounts or recordings already.
    explicit PostgresImport(const std::string &url);
    ~PostgresImport();

    void user(std::int32_t id, const std::string &name, const std::string &hash,
              const std::string &shownName);
    // The audio's open file, or -1: the recording is then copied without audio, as it was.
    void recording(const KwibbelRecording &recording, int audio);
    void session(const std::string &tokenHash, std::int32_t userId, const std::string &csrf,
                 std::int64_t lastUsed);
    struct Take
    {
        std::string guid;
        std::int32_t userId = 0;
        std::int64_t nextNum = 0;
        std::int64_t bytes = 0;
        std::int64_t updated = 0;
        std::int64_t recordingId = 0;
        std::vector<std::pair<std::int32_t, std::string>> digests; // of each part, by number
    };
    // A take with its audio so far (an open file, or -1 for none); one that has had its last
    // part shares its recording's.
    void take(const Take &take, int audio);

    // What the transaction holds: rows of each table, and the bytes of audio.
    struct Counts
    {
        std::int64_t users = 0;
        std::int64_t recordings = 0;
        std::int64_t sessions = 0;
        std::int64_t takes = 0;
        std::int64_t parts = 0;
        std::int64_t audioBytes = 0;
        bool operator==(const Counts &) const = default;
    };
    Counts counts();
    // New recordings get ids from nextRecordingId on, or above the highest copied.
    void commit(std::int64_t nextRecordingId);

private:
    std::unique_ptr<pqxx::connection> mConnection;
    std::unique_ptr<pqxx::work> mWork;
};
