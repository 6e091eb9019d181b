/*
 * Looks up a request's headers and arguments, decodes form bodies and checks that a head is sound.
 * The lookups scan the fields in order and take the first match, which hides repeats, so
 * framingFault counts the framing headers itself before it reads a value through header().
 * formFields builds the same kind of list that the argument lookups search.
 */
#include "HttpRequest.h"

#include "HeaderList.h"

#include <algorithm>
#include <cctype>

namespace {

// The pointer leads into the given list and is good only until that list changes. Null means
// absent, which lets hasHeader tell a missing header from an empty one.
const std::pair<std::string, std::string> *headerNamed(const HttpRequest::Fields &headers,
                                                       std::string_view name)
{
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const auto &header) {
        return HeaderList::sameLetters(header.first, name);
    });
    return found == headers.end() ? nullptr : &*found;
}

const std::pair<std::string, std::string> *argumentNamed(const HttpRequest::Fields &arguments,
                                                         std::string_view name)
{
    // Unlike header names, argument names must match in letter case.
    const auto found =
        std::find_if(arguments.begin(), arguments.end(),
                     [name](const auto &argument) { return argument.first == name; });
    return found == arguments.end() ? nullptr : &*found;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast matters: a byte above 127 may be a negative char, for which tolower is undefined.
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A name or value of a form body: '+' is a space, %XX a byte.
std::string formDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text. "%41" gives 4 * 16 + 1 = 65, "A"; a "%" without
        // two hex digits after it, as in "%4" or "%zz", stays as it is.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += char(high * 16 + low);
            // Skips the digits, so a decoded byte is not looked at again: "%2B" stays a "+" and
            // does not become a space.
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

// A header's name must be a token (letters, digits and a few marks).
bool isToken(std::string_view name)
{
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [kMarks](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kMarks.find(c) != std::string_view::npos;
    });
}

// libmicrohttpd joins the continuation of a folded line onto the name of its header
// ("Transfer-Encoding:\r\n chunked" becomes "Transfer-Encodingchunked"), which a proxy that
// unfolds it reads as the header itself.
bool extendsFramingName(std::string_view name)
{
    for (const std::string_view framing : {"Content-Length", "Transfer-Encoding"}) {
        // Only longer names count; the exact header names are valid and pass on to the counting in
        // framingFault.
        if (name.size() > framing.size() &&
            HeaderList::sameLetters(name.substr(0, framing.size()), framing))
            return true;
    }
    return false;
}

bool isNumber(std::string_view text)
{
    // Digits alone: an empty text, "+5" and "5, 5" are all refused.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::string> HttpRequest::framingFault() const
{
    std::size_t hosts = 0;
    std::size_t lengths = 0;
    std::size_t codings = 0;
    for (const auto &[name, value] : headers) {
        // libmicrohttpd keeps blanks before the colon in the name ("Transfer-Encoding :").
        if (!isToken(name) || extendsFramingName(name))
            return "Error: A header's name is not well formed.";
        hosts += HeaderList::sameLetters(name, "Host");
        lengths += HeaderList::sameLetters(name, "Content-Length");
        codings += HeaderList::sameLetters(name, "Transfer-Encoding");
    }
    const bool http10 = version == "HTTP/1.0";
    // HTTP/1.0 may leave Host out, but no version may repeat it.
    if (hosts > 1 || (hosts == 0 && !http10))
        return "Error: The request needs one Host header.";
    if (lengths > 1 || codings > 1)
        return "Error: The request's length is given more than once.";
    // At most one such header is left here, so the first match is the only one. Without one,
    // length is empty and the tests below rely on lengths instead.
    const std::string length = header("Content-Length");
    if (lengths == 1 && !isNumber(length))
        return "Error: The request's length is not a number.";
    if (codings == 1) {
        // HTTP/1.0 has no transfer codings; a proxy of its time passes the header on unread.
        if (http10 ||
            !HeaderList::sameLetters(HeaderList::trimmed(header("Transfer-Encoding")), "chunked"))
            return "Error: Only the chunked transfer coding is accepted.";
        if (lengths == 1)
            return "Error: The request gives both a length and chunked coding.";
    }
    // A length of "0" or "000" announces no body, so a GET that sends one still passes.
    const bool body =
        codings == 1 || (lengths == 1 && length.find_first_not_of('0') != std::string::npos);
    if (body && method != "POST")
        return "Error: Only a POST request may have a body.";
    return std::nullopt;
}

HttpRequest::Fields HttpRequest::formFields(std::string_view body)
{
    Fields fields;
    while (!body.empty()) {
        // Splits before decoding, so that an encoded "&" or "=" stays part of its name or value.
        // "a=1&b" gives a with "1" and b with an empty value; "a=b=c" gives a with "b=c".
        const auto end = body.find('&');
        const std::string_view field = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        const auto equals = field.find('=');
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
