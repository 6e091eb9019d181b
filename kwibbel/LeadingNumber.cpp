/*
 * Gathers the digits as a negative number and turns the sign at the end, holding at the limits
 * instead of overflowing.
 */
#include "LeadingNumber.h"

#include <cctype>
#include <limits>

std::int64_t leadingNumber(std::string_view text)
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
        // At -922337203685477580 a further 8 gives exactly the minimum, while a 9 raises the bound
        // to -922337203685477579 and the number stays at the minimum.
        number = number < (kLowest + digit) / 10 ? kLowest : number * 10 - digit;
    }
    if (!negative)
        number = number == kLowest ? std::numeric_limits<std::int64_t>::max() : -number;
    return number;
}
