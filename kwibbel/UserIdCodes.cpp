#include "UserIdCodes.h"

#include "LeadingNumber.h"

std::int32_t EncodeUserId(std::string_view userIdText, std::int32_t &c1, std::int32_t &c2)
{
    // The id as the C library's atoi reads it: the long strtol gives, cut to 32 bits.
    const auto id = static_cast<std::int32_t>(leadingNumber(userIdText));
    const UserIdCodes::Codes codes = UserIdCodes::encode(id);
    c1 = codes.c1;
    c2 = codes.c2;
    return c1;
}
