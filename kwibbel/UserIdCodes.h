#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The profile codes c1 and c2 that stand for a user id in the addresses of the account pages.
// The application and the sharing server use the same four constants. The multipliers are odd,
// so each code alone maps back to exactly one id; the second code confirms the first.
namespace UserIdCodes {

inline constexpr std::uint32_t kM1 = 40503;
inline constexpr std::uint32_t kA1 = 1709;
inline constexpr std::uint32_t kM2 = 69069;
inline constexpr std::uint32_t kA2 = 12345;

struct Codes
{
    std::int32_t c1;
    std::int32_t c2;
};

// c = id * M + A in signed 32-bit arithmetic that wraps around.
constexpr Codes encode(std::int32_t id)
{
    const auto u = static_cast<std::uint32_t>(id);
    return {static_cast<std::int32_t>(u * kM1 + kA1), static_cast<std::int32_t>(u * kM2 + kA2)};
}

// The inverse of an odd number modulo 2^32 (Newton's iteration doubles the good bits each step).
constexpr std::uint32_t inverse(std::uint32_t odd)
{
    std::uint32_t x = odd;
    for (int i = 0; i < 5; ++i)
        x *= 2 - odd * x;
    return x;
}

// The user id that c1 stands for, when c2 matches it too.
constexpr std::optional<std::int32_t> decode(std::int32_t c1, std::int32_t c2)
{
    const auto id =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(c1) - kA1) * inverse(kM1));
    if (encode(id).c2 != c2)
        return std::nullopt;
    return id;
}

static_assert(decode(encode(12345).c1, encode(12345).c2) == 12345);
static_assert(!decode(encode(7).c1, encode(8).c2));

} // namespace UserIdCodes

// The profile codes of the account whose user id is the text userIdText, read as atoi reads it
// (leading white space, a sign, the digits up to the first other character; 0 without digits):
// fills c1 and c2 and returns c1.
std::int32_t EncodeUserId(std::string_view userIdText, std::int32_t &c1, std::int32_t &c2);
