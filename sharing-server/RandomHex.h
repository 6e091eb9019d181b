#pragma once

#include <cstddef>
#include <string>

// bytes from the system's random source, written as 2 * bytes lower-case hex digits: for
// session tokens and file names that cannot be guessed.
std::string randomHex(std::size_t bytes);
