#pragma once

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A request as the server's handlers see it, whichever HTTP library received it: its head,
// the arguments of its query and form, and the body of a form (an upload's body is read as it
// arrives, never kept here).
struct HttpRequest
{
    using Fields = std::vector<std::pair<std::string, std::string>>;

    std::string method;
    std::string path;    // decoded
    std::string version; // "HTTP/1.1"
    std::string remoteAddress;
    Fields headers;   // as they came
    Fields arguments; // decoded, the query's first, then those of a form's body
    std::string body; // a form's
    // What the work that the request waited for found (see HttpWait); empty before.
    std::any waited;

    // The fields of a form's body ("application/x-www-form-urlencoded"), decoded.
    static Fields formFields(std::string_view body);

    // Why the head does not tell one way only where its body ends, and so where a next request
    // would begin (a proxy in front that reads it otherwise would pass on a hidden request),
    // or that it has a body where its method has none; nothing when it is sound.
    std::optional<std::string> framingFault() const;

    // The first header of the name (letter case aside), or empty.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // The first argument of the name, or empty.
    std::string argument(std::string_view name) const;
    bool hasArgument(std::string_view name) const;
};
