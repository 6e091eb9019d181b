#pragma once

#include "KwibbelStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A take in parts as a store keeps it.
struct TakeState
{
    std::int32_t userId = 0;
    std::int64_t nextNum = 0;
    std::uint64_t bytes = 0;
    std::int64_t updated = 0;     // milliseconds since 1970, when its last part came
    std::int64_t recordingId = 0; // once its last part has come
};

// The rules of a take in parts, the same whichever database keeps it: what a part that comes
// does to its take. The store reads the take's state and applies the verdict in one
// transaction.
struct PartVerdict
{
    enum class Kind
    {
        Refused,  // error says why
        Repeated, // came before with the same bytes: answered as then, nothing added
        Appended, // to be added after bytesBefore bytes (0 for the first part)
    };
    Kind kind = Kind::Refused;
    std::string error;
    // The stored take had expired: it goes before anything else is done.
    bool dropExpired = false;
    std::uint64_t bytesBefore = 0;
    // Repeated: the take's recording, to answer with its link; 0 when the part was not the last.
    std::int64_t recordingId = 0;

    struct Facts
    {
        std::optional<TakeState> take;
        std::uint64_t size = 0; // of the part
        std::string digest;     // of the part's bytes
        bool userKnown = false; // the sender's account exists
        std::int64_t now = 0;   // milliseconds since 1970
        // The digest stored for a part of the take that came before, or nothing.
        std::function<std::optional<std::string>(std::int32_t num)> storedDigest;
    };
    static PartVerdict of(const KwibbelStore::Part &part, const Facts &facts,
                          const KwibbelStore::Limits &limits);
};
