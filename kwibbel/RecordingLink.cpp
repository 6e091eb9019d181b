/*
 * Builds recording links and takes them apart again. Reading finds the two markers first, then
 * parses the text between them as the id and the text after the second as the code, and reports
 * success only when both numbers fit 32 bits.
 */
#include "RecordingLink.h"

#include "LeadingNumber.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

bool sameLetter(char a, char b)
{
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // casts.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// Where needle first starts in text at or after from, letter case ignored; npos when nowhere.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0)
{
    // A start beyond the end is pulled back to the end, as an iterator past it would be invalid.
    const auto begin = text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size()));
    const auto found = std::search(begin, text.end(), needle.begin(), needle.end(), sameLetter);
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

// The number at the start of text as strtol reads it; none when it leaves 32 bits, where the
// cut value would name another recording.
bool readNumber(std::string_view text, std::int32_t &value)
{
    const std::int64_t number = leadingNumber(text);
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

} // namespace

namespace RecordingLink {

std::string address(std::string_view path, std::int64_t id, std::int32_t code)
{
    std::string text(path);
    text += "?id=" + std::to_string(id) + "&code=" + std::to_string(code);
    return text;
}

std::string link(std::string_view host, std::int64_t id, std::int32_t code)
{
    std::string text = "http://";
    text += host;
    return text + address(kPagePath, id, code);
}

} // namespace RecordingLink

bool ExtractRecIDRecCodeFromLink(std::string_view link, std::int32_t &recId, std::int32_t &recCode)
{
    constexpr std::string_view kId = "id=";
    constexpr std::string_view kCode = "&code=";
    const std::size_t id = findIgnoringCase(link, kId);
    if (id == std::string_view::npos)
        return false;
    // The search starts at the id marker, so a code marker before it is ignored. The match cannot
    // begin inside "id=", which has no ampersand, so code is at least idStart and the length below
    // cannot wrap around.
    const std::size_t code = findIgnoringCase(link, kCode, id);
    if (code == std::string_view::npos)
        return false;
    const std::size_t idStart = id + kId.size();
    std::int32_t idValue = 0;
    std::int32_t codeValue = 0;
    // In "x?id=12&code=-7" id is 2, idStart 5 and code 7, so the id is read from the two
    // characters "12" and the code from position 13 on.
    if (!readNumber(link.substr(idStart, code - idStart), idValue) ||
        !readNumber(link.substr(code + kCode.size()), codeValue))
        return false;
    // The results are stored only after both numbers were read; on failure the caller's variables
    // keep their values.
    recId = idValue;
    recCode = codeValue;
    return true;
}
