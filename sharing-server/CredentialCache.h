#pragma once

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Remembers for a while the user names and passwords that were found right, so that the parts
// of a take, each sent with its owner's credentials, need not each pay for a password hash.
// Only a keyed hash of each pair is kept; the key is made at start and never leaves memory.
class CredentialCache
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CredentialCache(Clock::duration lifetime = std::chrono::minutes(10),
                             std::size_t capacity = 10000);

    std::optional<std::int32_t> find(const std::string &name, const std::string &password);
    void add(const std::string &name, const std::string &password, std::int32_t userId);
    // The keyed hash that stands for the pair here.
    std::string keyOf(const std::string &name, const std::string &password) const;

private:
    struct Entry
    {
        std::int32_t userId;
        Clock::time_point added;
    };

    const Clock::duration mLifetime;
    const std::size_t mCapacity;
    unsigned char mKey[crypto_generichash_KEYBYTES];
    std::mutex mMutex;
    std::unordered_map<std::string, Entry> mEntries;
};
