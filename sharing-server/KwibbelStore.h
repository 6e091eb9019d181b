#pragma once

#include "DataFolder.h"
#include "UniqueFd.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LoginFailures;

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
    // When its link stops working, in milliseconds since 1970; 0: never.
    std::int64_t expires = 0;

    bool expiredAt(std::int64_t now) const { return expires > 0 && expires <= now; }
};

// A login to the account pages: its cookie's token and the token of its forms.
struct KwibbelSession
{
    std::string token;
    std::int32_t userId = 0;
    std::string csrf;
};

// Accounts, recordings with their audio, takes in progress, logins and failed logins: in SQLite
// in the data folder (SqliteStore), or in a PostgreSQL database that several servers share
// (PostgresStore), with the data folder for this server's own files. Audio and waveforms are
// served from files under names the store makes from record ids and upload guids, never from
// request values, opened through the data folder's own descriptors (DataFolder). Safe to use
// from the server's worker threads.
class KwibbelStore
{
public:
    struct Limits
    {
        std::uint64_t maxUploadBytes = 100 * 1024 * 1024;
        std::int32_t maxParts = 10000;
        // The most bytes of audio one account may keep, its recordings and takes in progress
        // together; 0: no limit.
        std::uint64_t quotaBytes = std::uint64_t(1) << 30;
        // A take whose next part has not come for this long is abandoned.
        std::chrono::milliseconds takeExpiry = std::chrono::hours(24);
        // The cost of a new password hash: libsodium's interactive Argon2id. Only a fuzz run
        // that tries logins by the thousand asks for less (each hash names its own cost).
        unsigned long long hashOperations = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        std::size_t hashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    };

    struct Part
    {
        std::string guid; // a UUID (isGuid), checked by the caller
        std::int32_t num = 0;
        std::int32_t userId = 0; // who sent it; each part of a take comes from its owner
        bool last = false;
        std::uint32_t duration = 0;
    };

    // The store of a data folder: its SQLite database, or the PostgreSQL database of the
    // connection string databaseUrl when that is not empty.
    static std::unique_ptr<KwibbelStore> open(const std::filesystem::path &dataDir,
                                              const std::string &databaseUrl, Limits limits);

    virtual ~KwibbelStore();

    const std::filesystem::path &dataDir() const { return mDataDir; }
    const Limits &limits() const { return mLimits; }

    // Adds an account; the user id is random, so that ids cannot be guessed one from another.
    // Throws for a name that hasDirectionControls.
    std::int32_t addUser(const std::string &name, const std::string &password);
    // Makes what checkLogin needs for unknown names, which takes as long as a login.
    void prepareLogins();
    std::optional<std::int32_t> checkLogin(const std::string &name, const std::string &password);
    virtual bool userExists(std::int32_t userId) = 0;
    virtual std::string userName(std::int32_t userId) = 0;
    // The name recipients see: the one the owner set, else the user name.
    virtual std::string shownName(std::int32_t userId) = 0;
    // An empty name goes back to the user name.
    virtual void setShownName(std::int32_t userId, const std::string &name) = 0;

    const DataFolder &dataFolder() const { return mFolder; }
    // The folder of uploads on their way in (DataFolder::NewFile), which the store's own files
    // come from.
    const DataFolder &incomingFolder() const { return mIncoming; }
    // Where the data folder keeps recordings' audio, and the file name of one's.
    const DataFolder &audioFolder() const { return mAudio; }
    static std::string audioName(std::int64_t id);

    // Moves the file of that name in the incoming folder into the store as a new recording of
    // userId.
    virtual KwibbelRecording addRecording(std::int32_t userId, std::uint32_t duration,
                                          const std::string &incoming) = 0;
    virtual std::optional<KwibbelRecording> findRecording(std::int64_t id, std::int64_t code) = 0;
    virtual bool removeRecording(std::int64_t id, std::int64_t code) = 0;
    virtual bool setTitle(std::int32_t userId, std::int64_t id, const std::string &title) = 0;
    virtual std::vector<KwibbelRecording> recordingsOf(std::int32_t userId) = 0;
    // The bytes of audio the account keeps: its recordings' and its takes' in progress.
    virtual std::uint64_t storedBytes(std::int32_t userId) = 0;
    // When the link of userId's recording stops working (0: never); false when it has none
    // of that id.
    virtual bool setExpiry(std::int32_t userId, std::int64_t id, std::int64_t expires) = 0;
    // Removes the audio and waveform of the recordings past their expiry; their rows stay, so
    // that their links tell they expired. How many there were; with several servers, one
    // does it at a time.
    virtual int removeExpiredAudio() = 0;
    // The recording's audio, open for reading; invalid when the recording has none, or when
    // the data folder has something else than a plain file in its place.
    virtual UniqueFd openAudio(std::int64_t id) = 0;
    // The recording's waveform picture, beside its audio: open, there or not, stored from a
    // new file of the incoming folder, removed.
    UniqueFd openWaveform(std::int64_t id) const;
    bool hasWaveform(std::int64_t id) const;
    bool keepWaveform(std::int64_t id, DataFolder::NewFile &picture) const;
    void removeWaveform(std::int64_t id) const;

    // Appends one part of a take, the file of that name in the incoming folder, the tables and
    // the audio together or not at all. An error text, or nothing; after the last part the new
    // recording is in finished. A part that comes again with the same bytes (its answer was
    // lost) is answered as the first time and not added; with other bytes it is an error.
    virtual std::optional<std::string> addPart(const Part &part, const std::string &incoming,
                                               std::optional<KwibbelRecording> &finished) = 0;
    // A token for the login form: a random nonce with its MAC under the store's own key, which
    // the servers of one store share. The form carries it, and a cookie beside it.
    std::string newLoginToken() const;
    // Whether token is one that newLoginToken made, checked in constant time.
    bool isLoginToken(std::string_view token) const;

    // A new login of the account.
    virtual KwibbelSession addSession(std::int32_t userId) = 0;
    // The login of a token, unless unknown or unused for longer than expiry; it is used now.
    virtual std::optional<KwibbelSession> findSession(const std::string &token,
                                                      std::chrono::milliseconds expiry) = 0;
    virtual void removeSession(const std::string &token) = 0;
    // Removes the logins unused for longer than expiry; how many there were.
    virtual int removeIdleSessions(std::chrono::milliseconds expiry) = 0;

    // Removes the abandoned takes with their parts, and the finished takes kept for a repeated
    // last part; how many there were.
    virtual int removeAbandonedTakes() = 0;

    // The failed logins, counted by all the servers of the store.
    virtual LoginFailures &loginFailures() = 0;

    // Whether UTF-8 text holds a control of the writing direction (U+061C, U+200E, U+200F,
    // U+202A to U+202E, U+2066 to U+2069): with one a name or title can show as something it
    // is not, "From" a sender turned around. Names and titles are refused with them.
    static bool hasDirectionControls(std::string_view text);
    // Whether text is a take's guid as the server names its files after: a UUID in hex
    // digits and dashes, 8-4-4-4-12. Any other guid names no file.
    static bool isGuid(std::string_view text);

protected:
    // Opens the data folder with its folders "audio" and "incoming" (made when missing), and
    // removes the uploads that a stopped server left half received. Throws when one of the
    // folders is a link: the server does not start with its files elsewhere.
    KwibbelStore(const std::filesystem::path &dataDir, Limits limits);

    // The hash of the user name's password with its user id, or nothing for an unknown name.
    struct StoredLogin
    {
        std::int32_t userId = 0;
        std::string hash;
    };
    virtual std::optional<StoredLogin> storedLogin(const std::string &name) = 0;
    // The new account's row; throws when the name is taken.
    virtual std::int32_t insertUser(const std::string &name, const std::string &hash) = 0;

    std::string hashPassword(const std::string &password) const;
    // A positive signed 32-bit number from the system's random source.
    static std::int32_t randomPositive();
    // What a store keeps of a session's token: enough to find it, not to use it.
    static std::string tokenHash(const std::string &token);
    // A hash of the file's bytes, to know a part sent again from one with other bytes.
    static std::string fileDigest(int file);
    // The size of an open file.
    static std::uint64_t fileSize(int file);
    // A session's last use is noted once its last note is this old, so that a page is not a
    // write: a minute, or a quarter of the expiry when that is shorter.
    static std::int64_t sessionGrace(std::chrono::milliseconds expiry);
    // The key of the login form's tokens, kept by the store and made at its first start: a
    // random one to keep when none is kept yet, and the kept one to use.
    static std::string newFormKey();
    void useFormKey(const std::string &key);

private:
    std::filesystem::path mDataDir;
    Limits mLimits;
    DataFolder mFolder;
    DataFolder mAudio;
    DataFolder mIncoming;
    std::array<unsigned char, crypto_auth_KEYBYTES> mFormKey{};
    // A hash of a random password, checked when a login names no account.
    std::once_flag mUnknownUserHashMade;
    std::string mUnknownUserHash;
};
