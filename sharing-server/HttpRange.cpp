#include "HttpRange.h"

#include <charconv>
#include <optional>

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only; empty is nothing, as is a number too large.
std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

HttpRange HttpRange::of(std::string_view header, std::uint64_t size)
{
    constexpr std::string_view unit = "bytes=";
    header = trimmed(header);
    if (!header.starts_with(unit))
        return {};
    header.remove_prefix(unit.size());
    HttpRange chosen{Kind::Unsatisfiable};
    int satisfiable = 0;
    if (trimmed(header).empty())
        return {};
    while (!header.empty()) {
        const auto comma = header.find(',');
        const std::string_view spec = trimmed(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto dash = spec.find('-');
        if (dash == std::string_view::npos)
            return {};
        const auto from = number(spec.substr(0, dash));
        const auto to = number(spec.substr(dash + 1));
        HttpRange range{Kind::Part};
        if (from) {
            // "first-" or "first-last"
            if (to && *to < *from)
                return {};
            if (*from >= size)
                continue;
            range.first = *from;
            range.last = to && *to < size ? *to : size - 1;
        } else if (to && spec.substr(0, dash).empty()) {
            // "-suffix": the last bytes
            if (*to == 0 || size == 0)
                continue;
            range.first = *to >= size ? 0 : size - *to;
            range.last = size - 1;
        } else {
            return {};
        }
        if (++satisfiable > 1)
            return {};
        chosen = range;
    }
    return chosen;
}
