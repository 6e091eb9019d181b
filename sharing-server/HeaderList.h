#pragma once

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
