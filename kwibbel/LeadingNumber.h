#pragma once

#include <cstdint>
#include <string_view>

// The number at the start of text the way the C library's strtol reads base 10 into a 64-bit
// long: leading white space, an optional sign, the digits up to the first other character;
// held at the long's limits when it is longer, 0 when there is no digit.
std::int64_t leadingNumber(std::string_view text);
