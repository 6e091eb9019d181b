#pragma once

#include "SqliteConnection.h"

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct KwibbelRecording
{
    std::int64_t id = 0;
    std::int32_t code = 0;
    std::int32_t userId = 0;
    std::uint32_t duration = 0;
    std::string title;
    // When it was stored, in milliseconds since 1970.
    std::int64_t created = 0;
    // The name its recipients see: the account's shown name.
    std::string sender;
};

// A login to the account pages: its cookie's token and the token of its forms.
struct KwibbelSession
{
    std::string token;
    std::int32_t userId = 0;
    std::string csrf;
};

// Accounts, recordings and takes in progress: SQLite in the data folder, audio files beside it
// under names the store makes from record ids and upload guids, never from request values.
// Safe to use from the server's worker threads.
class KwibbelStore
{
public:
    struct Limits
    {
        std::uint64_t maxUploadBytes = 100 * 1024 * 1024;
        std::int32_t maxParts = 10000;
        // A take whose next part has not come for this long is abandoned.
        std::chrono::milliseconds takeExpiry = std::chrono::hours(24);
        // The cost of a new password hash: libsodium's interactive Argon2id. Only a fuzz run
        // that tries logins by the thousand asks for less (each hash names its own cost).
        unsigned long long hashOperations = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        std::size_t hashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    };

    KwibbelStore(const std::filesystem::path &dataDir, Limits limits);
    ~KwibbelStore();

    const std::filesystem::path &dataDir() const { return mDataDir; }
    const Limits &limits() const { return mLimits; }

    // Adds an account; the user id is random, so that ids cannot be guessed one from another.
    std::int32_t addUser(const std::string &name, const std::string &password);
    // Makes what checkLogin needs for unknown names, which takes as long as a login.
    void prepareLogins();
    std::optional<std::int32_t> checkLogin(const std::string &name, const std::string &password);
    bool userExists(std::int32_t userId);
    std::string userName(std::int32_t userId);
    // The name recipients see: the one the owner set, else the user name.
    std::string shownName(std::int32_t userId);
    // An empty name goes back to the user name.
    void setShownName(std::int32_t userId, const std::string &name);

    // A fresh file in the data folder for an incoming upload.
    std::filesystem::path incomingPath();

    // Moves file into the store as a new recording of userId.
    KwibbelRecording addRecording(std::int32_t userId, std::uint32_t duration,
                                  const std::filesystem::path &file);
    std::optional<KwibbelRecording> findRecording(std::int64_t id, std::int64_t code);
    bool removeRecording(std::int64_t id, std::int64_t code);
    bool setTitle(std::int32_t userId, std::int64_t id, const std::string &title);
    std::vector<KwibbelRecording> recordingsOf(std::int32_t userId);
    std::filesystem::path audioPath(std::int64_t id) const;
    // The recording's waveform picture, beside its audio.
    std::filesystem::path waveformPath(std::int64_t id) const;

    struct Part
    {
        std::string guid; // a UUID, checked by the caller
        std::int32_t num = 0;
        std::int32_t userId = 0; // who sent it; each part of a take comes from its owner
        bool last = false;
        std::uint32_t duration = 0;
    };
    // Appends one part of a take, the tables and the files together or not at all. An error
    // text, or nothing; after the last part the new recording is in finished. A part that comes
    // again with the same bytes (its answer was lost) is answered as the first time and not added;
    // with other bytes it is an error.
    std::optional<std::string> addPart(const Part &part, const std::filesystem::path &file,
                                       std::optional<KwibbelRecording> &finished);
    // A new login of the account.
    KwibbelSession addSession(std::int32_t userId);
    // The login of a token, unless unknown or unused for longer than expiry; it is used now.
    std::optional<KwibbelSession> findSession(const std::string &token,
                                              std::chrono::milliseconds expiry);
    void removeSession(const std::string &token);
    // Removes the logins unused for longer than expiry; how many there were.
    int removeIdleSessions(std::chrono::milliseconds expiry);

    // Removes the abandoned takes with their parts, and the finished takes kept for a repeated
    // last part; how many there were.
    int removeAbandonedTakes();

private:
    void execute(const char *sql);
    // Brings a store of an older version up to this one.
    void upgrade();
    void upgradeFirstTables();
    // With mMutex held.
    bool userKnown(std::int32_t userId);
    // The recording's row; its audio is moved in by the caller, in the same transaction.
    KwibbelRecording insertRecording(std::int32_t userId, std::uint32_t duration);
    std::filesystem::path takePath(const std::string &guid) const;
    void dropTake(const std::string &guid);

    std::filesystem::path mDataDir;
    Limits mLimits;
    // A hash of a random password, checked when a login names no account.
    std::once_flag mUnknownUserHashMade;
    std::string mUnknownUserHash;
    std::mutex mMutex;
    SqliteConnection mDb;
};
