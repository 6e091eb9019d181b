/*
 * Finds headers and arguments by name and splits a form's body into fields. The lookups share two
 * linear searches that give a pointer to the first match or null. That lets the has functions tell
 * an empty value from a missing one, which the strings returned by the others cannot.
 */
#include "HttpRequest.h"

#include "HeaderList.h"

#include <algorithm>
#include <cctype>

namespace {

// The pointer leads into the caller's list and holds until that list changes.
const std::pair<std::string, std::string> *headerNamed(const HttpRequest::Fields &headers,
                                                       std::string_view name)
{
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const auto &header) {
        return HeaderList::sameLetters(header.first, name);
    });
    return found == headers.end() ? nullptr : &*found;
}

// Unlike a header's, an argument's name must match in letter case.
const std::pair<std::string, std::string> *argumentNamed(const HttpRequest::Fields &arguments,
                                                         std::string_view name)
{
    const auto found =
        std::find_if(arguments.begin(), arguments.end(),
                     [name](const auto &argument) { return argument.first == name; });
    return found == arguments.end() ? nullptr : &*found;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast matters: tolower is undefined for a negative char.
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A name or value of a form body: '+' is a space, %XX a byte.
std::string formDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape that is cut short or not hexadecimal stays as it came: "%41" becomes "A",
        // while "%4" and "%zz" are kept.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

} // namespace

HttpRequest::Fields HttpRequest::formFields(std::string_view body)
{
    Fields fields;
    while (!body.empty()) {
        const auto end = body.find('&');
        // Split before decoding, so that "%26" and "%3D" become characters of a value and not
        // separators.
        const std::string_view field = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        const auto equals = field.find('=');
        // "a=1&b" gives a with "1" and b with an empty value; "a=b=c" splits at the first sign,
        // into a and "b=c".
        fields.emplace_back(formDecoded(field.substr(0, equals)),
                            equals == std::string_view::npos
                                ? std::string()
                                : formDecoded(field.substr(equals + 1)));
    }
    return fields;
}

std::string HttpRequest::header(std::string_view name) const
{
    const auto *found = headerNamed(headers, name);
    return found ? found->second : std::string();
}

bool HttpRequest::hasHeader(std::string_view name) const
{
    return headerNamed(headers, name) != nullptr;
}

std::string HttpRequest::argument(std::string_view name) const
{
    const auto *found = argumentNamed(arguments, name);
    return found ? found->second : std::string();
}

bool HttpRequest::hasArgument(std::string_view name) const
{
    return argumentNamed(arguments, name) != nullptr;
}
