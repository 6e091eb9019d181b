#include "KwibbelStore.h"

#include "PostgresStore.h"
#include "RandomHex.h"
#include "SqliteStore.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::unique_ptr<KwibbelStore> KwibbelStore::open(const fs::path &dataDir,
                                                 const std::string &databaseUrl, Limits limits)
{
    if (databaseUrl.empty())
        return std::make_unique<SqliteStore>(dataDir, limits);
    return std::make_unique<PostgresStore>(dataDir, databaseUrl, limits);
}

KwibbelStore::KwibbelStore(const fs::path &dataDir, Limits limits,
                           std::initializer_list<const char *> folders)
    : mDataDir(dataDir), mLimits(limits)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    for (const char *folder : {"audio", "incoming"})
        fs::create_directories(dataDir / folder);
    for (const char *folder : folders)
        fs::create_directories(dataDir / folder);
    for (const auto &entry : fs::directory_iterator(dataDir / "incoming"))
        fs::remove(entry.path());
}

KwibbelStore::~KwibbelStore() = default;

std::int32_t KwibbelStore::addUser(const std::string &name, const std::string &password)
{
    if (hasDirectionControls(name))
        throw std::runtime_error("the user name has characters that change the direction of text");
    return insertUser(name, hashPassword(password));
}

void KwibbelStore::prepareLogins()
{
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
    const bool matches =
        crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    if (!matches || !stored)
        return std::nullopt;
    return stored->userId;
}

fs::path KwibbelStore::incomingPath() const
{
    return mDataDir / "incoming" / randomHex(16);
}

fs::path KwibbelStore::audioFile(std::int64_t id) const
{
    return mDataDir / "audio" / (std::to_string(id) + ".mp3");
}

fs::path KwibbelStore::waveformPath(std::int64_t id) const
{
    return mDataDir / "audio" / (std::to_string(id) + ".png");
}

std::string KwibbelStore::hashPassword(const std::string &password) const
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), mLimits.hashOperations,
                          mLimits.hashMemory) != 0)
        throw std::runtime_error("out of memory while hashing the password");
    return hash;
}

std::int32_t KwibbelStore::randomPositive()
{
    return std::int32_t(randombytes_uniform(0x7FFFFFFE)) + 1;
}

std::string KwibbelStore::tokenHash(const std::string &token)
{
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(token.data()),
                       token.size(), nullptr, 0);
    char hex[2 * crypto_generichash_BYTES + 1];
    return sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
}

std::string KwibbelStore::fileDigest(const fs::path &path)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    std::ifstream in(path, std::ios::binary);
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer),
                                  std::size_t(in.gcount()));
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    char hex[2 * crypto_generichash_BYTES + 1];
    return sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
}

std::int64_t KwibbelStore::sessionGrace(std::chrono::milliseconds expiry)
{
    return std::min<std::int64_t>(60000, expiry.count() / 4);
}

bool KwibbelStore::hasDirectionControls(std::string_view text)
{
    // Their UTF-8 forms; a lead byte is never part of another character, so finding the bytes
    // finds the characters.
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        const auto byte = [&](std::size_t i) { return std::uint8_t(text[at + i]); };
        if (byte(0) == 0xD8 && byte(1) == 0x9C) // U+061C
            return true;
        if (byte(0) != 0xE2 || at + 2 >= text.size())
            continue;
        const std::uint8_t second = byte(1), third = byte(2);
        if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
            return true; // U+200E, U+200F, U+202A to U+202E
        if (second == 0x81 && third >= 0xA6 && third <= 0xA9)
            return true; // U+2066 to U+2069
    }
    return false;
}
