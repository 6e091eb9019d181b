#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

// The items of a comma-separated HTTP header ("de-CH, en;q=0.5", "\"a\", W/\"b\""), each
// without the blanks around it; empty items included.
namespace HeaderList {

inline std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether two header texts (names, hosts, schemes) are the same, letter case aside.
inline bool sameLetters(std::string_view left, std::string_view right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// Calls visit(item) for each item, in order.
template <typename Visit> void forEach(std::string_view header, Visit visit)
{
    while (!header.empty()) {
        const auto comma = header.find(',');
        visit(trimmed(header.substr(0, comma)));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    }
}

} // namespace HeaderList
