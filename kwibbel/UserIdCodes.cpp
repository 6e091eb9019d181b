#include "UserIdCodes.h"

#include <cctype>
#include <limits>

namespace {

// atoi of the C library here: the number read as a long (held at the long's limits when it
// is longer), then cut to 32 bits.
std::int32_t atoiOf(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t number = 0; // negative while read, so that the long's minimum fits
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        number = number < (kLowest + digit) / 10 ? kLowest : number * 10 - digit;
    }
    if (!negative)
        number = number == kLowest ? std::numeric_limits<std::int64_t>::max() : -number;
    return static_cast<std::int32_t>(number);
}

} // namespace

std::int32_t EncodeUserId(std::string_view userIdText, std::int32_t &c1, std::int32_t &c2)
{
    const UserIdCodes::Codes codes = UserIdCodes::encode(atoiOf(userIdText));
    c1 = codes.c1;
    c2 = codes.c2;
    return c1;
}
