/*
 * Turns a Range header and a file's size into the one stretch to send. The items are parsed one
 * after another, their outcome gathers in three variables outside the lambda, and it is judged
 * when the list is through.
 */
#include "HttpRange.h"

#include "HeaderList.h"

#include <charconv>
#include <optional>

namespace {

// Digits only; empty is nothing, as is a number too large.
std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character that is no digit, so the end is
    // compared too: "12x" is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

HttpRange HttpRange::of(std::string_view header, std::uint64_t size)
{
    constexpr std::string_view unit = "bytes=";
    header = HeaderList::trimmed(header);
    if (!header.starts_with(unit) || HeaderList::trimmed(header.substr(unit.size())).empty())
        return {};
    // Stays so when the items are well formed but none fits: "1000-" of 1000 bytes.
    HttpRange chosen{Kind::Unsatisfiable};
    int satisfiable = 0;
    bool understood = true;
    HeaderList::forEach(header.substr(unit.size()), [&](std::string_view item) {
        const auto dash = item.find('-');
        if (!understood || dash == std::string_view::npos) {
            understood = false;
            return;
        }
        const auto from = number(item.substr(0, dash));
        const auto to = number(item.substr(dash + 1));
        HttpRange range{Kind::Part};
        if (from) {
            // "first-" or "first-last"
            if (to && *to < *from) {
                understood = false;
                return;
            }
            if (*from >= size)
                return;
            range.first = *from;
            // Of 1000 bytes, "900-2000" becomes 900 to 999. The size is above 0 here, since first
            // is below it.
            range.last = to && *to < size ? *to : size - 1;
        } else if (to && dash == 0) {
            // "-suffix": the last bytes
            if (*to == 0 || size == 0)
                return;
            // "-200" of 1000 bytes gives 800 to 999; a suffix longer than the file starts at 0.
            range.first = *to >= size ? 0 : size - *to;
            range.last = size - 1;
        } else {
            understood = false;
            return;
        }
        ++satisfiable;
        chosen = range;
    });
    // Several ranges get the whole file, however they overlap.
    if (!understood || satisfiable > 1)
        return {};
    return chosen;
}
