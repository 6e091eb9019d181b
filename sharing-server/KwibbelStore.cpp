/*
 * Holds what both kinds of store have in common: opening the data folders, hashing and checking
 * passwords, naming audio and waveform files, digesting uploads, and making and checking login
 * form tokens. Database work goes through the virtual methods of the subclass that open() picks:
 * addUser() hashes and then calls insertUser(), checkLogin() fetches the hash with storedLogin().
 * The form tokens rest on mFormKey, so useFormKey() must run before newLoginToken() or
 * isLoginToken().
 */
#include "KwibbelStore.h"

#include "FileIo.h"
#include "PostgresStore.h"
#include "RandomHex.h"
#include "SqliteStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

std::unique_ptr<KwibbelStore> KwibbelStore::open(const fs::path &dataDir,
                                                 const std::string &databaseUrl, Limits limits)
{
    // Any text that is not empty selects PostgreSQL; there is no falling back to SQLite here.
    if (databaseUrl.empty())
        return std::make_unique<SqliteStore>(dataDir, limits);
    return std::make_unique<PostgresStore>(dataDir, databaseUrl, limits);
}

// mAudio and mIncoming are opened through mFolder, and members are initialised in the order the
// class declares them, so mFolder has to stay declared before both.
KwibbelStore::KwibbelStore(const fs::path &dataDir, Limits limits)
    : mDataDir(dataDir), mLimits(limits), mFolder(dataDir), mAudio(mFolder.folder("audio")),
      mIncoming(mFolder.folder("incoming"))
{
    // A second call returns 1, not an error, so only a negative result stops the start.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    // Removing a link removes the link, never what it leads to.
    for (const std::string &name : mIncoming.names()) {
        // A leftover that cannot be removed is reported and the start goes on.
        if (!mIncoming.remove(name))
            std::fprintf(stderr, "kwibbel-server: cannot remove %s\n",
                         mIncoming.pathOf(name).c_str());
    }
}

KwibbelStore::~KwibbelStore()
{
    // A plain memset just before the memory is released may be optimised away; sodium_memzero is
    // not.
    sodium_memzero(mFormKey.data(), mFormKey.size());
}

std::int32_t KwibbelStore::addUser(const std::string &name, const std::string &password)
{
    // Refused before hashing, which is slow and takes much memory by design. A taken name is found
    // only by insertUser(), after the hash.
    if (hasDirectionControls(name))
        throw std::runtime_error("the user name has characters that change the direction of text");
    return insertUser(name, hashPassword(password));
}

void KwibbelStore::prepareLogins()
{
    // Worker threads may arrive together: one hashes while the others wait, and afterwards the
    // string is only read. If hashing throws, the flag stays unset and the next call tries again.
    std::call_once(mUnknownUserHashMade,
                   [this] { mUnknownUserHash = hashPassword(randomHex(16)); });
}

std::optional<std::int32_t> KwibbelStore::checkLogin(const std::string &name,
                                                     const std::string &password)
{
    prepareLogins();
    const std::optional<StoredLogin> stored = storedLogin(name);
    // An unknown name is checked too, so that the answer does not come sooner for it.
    const std::string &hash = stored ? stored->hash : mUnknownUserHash;
    // The hash text carries its own salt and cost, so accounts hashed under other Limits still
    // verify.
    const bool matches =
        crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    // Without a stored login even a match is refused, since there is no user id to return.
    if (!matches || !stored)
        return std::nullopt;
    return stored->userId;
}

std::string KwibbelStore::audioName(std::int64_t id)
{
    return std::to_string(id) + ".mp3";
}

namespace {

std::string waveformName(std::int64_t id)
{
    return std::to_string(id) + ".png";
}

} // namespace

UniqueFd KwibbelStore::openWaveform(std::int64_t id) const
{
    return mAudio.openFile(waveformName(id));
}

bool KwibbelStore::hasWaveform(std::int64_t id) const
{
    // Anything in its place that is not a plain file counts as no waveform.
    return mAudio.entry(waveformName(id)) == DataFolder::Entry::File;
}

bool KwibbelStore::keepWaveform(std::int64_t id, DataFolder::NewFile &picture) const
{
    return picture.keepAs(mAudio, waveformName(id));
}

void KwibbelStore::removeWaveform(std::int64_t id) const
{
    mAudio.remove(waveformName(id));
}

std::string KwibbelStore::hashPassword(const std::string &password) const
{
    char hash[crypto_pwhash_STRBYTES];
    // The salt is random, so equal passwords get different hashes, and they can be compared only
    // with crypto_pwhash_str_verify.
    if (crypto_pwhash_str(hash, password.data(), password.size(), mLimits.hashOperations,
                          mLimits.hashMemory) != 0)
        throw std::runtime_error("out of memory while hashing the password");
    return hash;
}

std::int32_t KwibbelStore::randomPositive()
{
    // The draw is 0 to 0x7FFFFFFD, so the result is 1 to 0x7FFFFFFE: never 0, and the addition
    // cannot overflow.
    return std::int32_t(randombytes_uniform(0x7FFFFFFE)) + 1;
}

std::string KwibbelStore::tokenHash(const std::string &token)
{
    unsigned char digest[crypto_generichash_BYTES];
    // No key and no salt: the same token must give the same text each time, or a session could not
    // be looked up by it.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(token.data()),
                       token.size(), nullptr, 0);
    char hex[2 * crypto_generichash_BYTES + 1];
    return sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
}

std::string KwibbelStore::fileDigest(int file)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        // The digest does not depend on how the bytes are split, so a short read does no harm: at
        // advances by what really came. With full reads, 150000 bytes come as 65536, 65536 and
        // 18928, then 0 ends the loop.
        const std::size_t got =
            FileIo::readAt(file, buffer, sizeof buffer, at, "cannot read an upload");
        if (got == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer), got);
        at += off_t(got);
    }
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    char hex[2 * crypto_generichash_BYTES + 1];
    return sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
}

std::uint64_t KwibbelStore::fileSize(int file)
{
    struct stat status = {};
    if (::fstat(file, &status) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read an upload");
    return std::uint64_t(status.st_size);
}

namespace {

// What a login form's token is a MAC of besides its nonce: the key makes no other token.
constexpr std::string_view kLoginTokenPurpose = "kwibbel login form";
constexpr std::size_t kNonceBytes = 32;

// Writes crypto_auth_BYTES to mac and reads kNonceBytes from nonce, so callers must supply that
// much room. The purpose has a fixed length, so it needs no separator before the nonce.
void loginTokenMac(unsigned char *mac, const unsigned char *nonce, const unsigned char *key)
{
    crypto_auth_hmacsha512256_state state;
    crypto_auth_hmacsha512256_init(&state, key, crypto_auth_KEYBYTES);
    crypto_auth_hmacsha512256_update(
        &state, reinterpret_cast<const unsigned char *>(kLoginTokenPurpose.data()),
        kLoginTokenPurpose.size());
    crypto_auth_hmacsha512256_update(&state, nonce, kNonceBytes);
    crypto_auth_hmacsha512256_final(&state, mac);
}

} // namespace

std::string KwibbelStore::newLoginToken() const
{
    // Laid out as 32 bytes of nonce, then 32 of MAC: 128 hex digits. Nothing is stored per token,
    // as isLoginToken() can recompute the MAC from the nonce.
    unsigned char token[kNonceBytes + crypto_auth_BYTES];
    randombytes_buf(token, kNonceBytes);
    loginTokenMac(token + kNonceBytes, token, mFormKey.data());
    char hex[2 * sizeof token + 1];
    return sodium_bin2hex(hex, sizeof hex, token, sizeof token);
}

bool KwibbelStore::isLoginToken(std::string_view token) const
{
    unsigned char bytes[kNonceBytes + crypto_auth_BYTES];
    std::size_t length = 0;
    const char *end = nullptr;
    // Given an end pointer, sodium_hex2bin stops at a character that is not hex without reporting
    // an error, so length and end must show that the whole text was decoded.
    if (token.size() != 2 * sizeof bytes ||
        sodium_hex2bin(bytes, sizeof bytes, token.data(), token.size(), nullptr, &length, &end) !=
            0 ||
        length != sizeof bytes || end != token.data() + token.size())
        return false;
    unsigned char mac[crypto_auth_BYTES];
    loginTokenMac(mac, bytes, mFormKey.data());
    return sodium_memcmp(mac, bytes + kNonceBytes, sizeof mac) == 0;
}

std::string KwibbelStore::newFormKey()
{
    // Raw bytes that may include zeros, so the key has to be stored and read back by length, not
    // as a C string.
    std::string key(crypto_auth_KEYBYTES, '\0');
    crypto_auth_keygen(reinterpret_cast<unsigned char *>(key.data()));
    return key;
}

void KwibbelStore::useFormKey(const std::string &key)
{
    // std::copy does not check the array's bounds, so the size is tested first; on a throw the
    // present key is untouched.
    if (key.size() != mFormKey.size())
        throw std::runtime_error("the key of the login form is damaged (" +
                                 std::to_string(key.size()) + " bytes)");
    std::copy(key.begin(), key.end(), mFormKey.begin());
}

std::int64_t KwibbelStore::sessionGrace(std::chrono::milliseconds expiry)
{
    // An expiry of two minutes gives 30000; from four minutes up it stays 60000.
    return std::min<std::int64_t>(60000, expiry.count() / 4);
}

bool KwibbelStore::hasDirectionControls(std::string_view text)
{
    // Their UTF-8 forms; a lead byte is never part of another character, so finding the bytes
    // finds the characters.
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        // char may be signed, and then 0xE2 would compare as a negative number; the cast prevents
        // that.
        const auto byte = [&](std::size_t i) { return std::uint8_t(text[at + i]); };
        if (byte(0) == 0xD8 && byte(1) == 0x9C) // U+061C
            return true;
        // The loop guarantees only two bytes, so the third is checked for here; a sequence cut off
        // at the end of the text is passed over.
        if (byte(0) != 0xE2 || at + 2 >= text.size())
            continue;
        const std::uint8_t second = byte(1), third = byte(2);
        // U+202E, for example, is E2 80 AE.
        if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
            return true; // U+200E, U+200F, U+202A to U+202E
        if (second == 0x81 && third >= 0xA6 && third <= 0xA9)
            return true; // U+2066 to U+2069
    }
    return false;
}

bool KwibbelStore::isGuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at these indexes.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Upper and lower case both pass. The cast is needed because isxdigit is undefined for
        // negative values.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}
