/*
 * Maps a keyed digest of name and password to a user id, so that find() answers only pairs add()
 * stored earlier. Both compute the digest in keyOf() before taking the mutex, which guards the map
 * alone; the hash key does not change after construction.
 */
#include "CredentialCache.h"

#include <stdexcept>

CredentialCache::CredentialCache(Clock::duration lifetime, std::size_t capacity)
    : mLifetime(lifetime), mCapacity(capacity)
{
    // Zero means started now and one means started before; only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    crypto_generichash_keygen(mKey);
}

std::optional<std::int32_t> CredentialCache::find(const std::string &name,
                                                  const std::string &password)
{
    const std::string key = keyOf(name, password);
    std::lock_guard lock(mMutex);
    const auto found = mEntries.find(key);
    if (found == mEntries.end())
        return std::nullopt;
    // Age counts from add(), and a hit does not renew it. An expired entry stays until it is
    // looked up or the map is cleared.
    if (Clock::now() - found->second.added > mLifetime) {
        mEntries.erase(found);
        return std::nullopt;
    }
    return found->second.userId;
}

void CredentialCache::add(const std::string &name, const std::string &password, std::int32_t userId)
{
    const std::string key = keyOf(name, password);
    std::lock_guard lock(mMutex);
    // Many logins at once: start afresh rather than grow; a forgotten one is only checked again.
    if (mEntries.size() >= mCapacity)
        mEntries.clear();
    mEntries[key] = Entry{userId, Clock::now()};
}

std::string CredentialCache::keyOf(const std::string &name, const std::string &password) const
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, mKey, sizeof mKey, crypto_generichash_BYTES);
    // The length first, so that no two pairs give the same bytes.
    const std::uint64_t nameLength = name.size();
    // Without it, "ab" with "c" and "a" with "bc" would both hash "abc"; the lengths 2 and 1 keep
    // them apart.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(&nameLength),
                              sizeof nameLength);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(name.data()),
                              name.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(password.data()),
                              password.size());
    std::string digest(crypto_generichash_BYTES, '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(digest.data()),
                             digest.size());
    return digest;
}
