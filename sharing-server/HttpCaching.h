#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HttpRequest;
struct HttpResponse;

// Validators and conditional requests: a reader that has the current copy gets 304 and no body.
namespace HttpCaching {

struct Validators
{
    std::string etag; // quoted
    // Milliseconds since 1970, sent as Last-Modified.
    std::optional<std::int64_t> lastModified;
    std::string cacheControl;
    // False when the content can change without its date (a page whose title changes): then
    // only the ETag tells whether a copy is current.
    bool dateTellsChanges = true;
};

// "Mon, 14 Dec 2026 14:38:17 GMT".
std::string httpDate(std::int64_t milliseconds);
// Milliseconds since 1970 of an HTTP date in the IMF-fixdate form; nothing for another text.
std::optional<std::int64_t> parseHttpDate(std::string_view text);
// A strong validator made from the content itself.
std::string etagOf(std::string_view content);

// Sets the validators' headers; true when the request's If-None-Match (or, without one, its
// If-Modified-Since) says that the reader's copy is current, and the status is then 304.
bool answeredNotModified(const HttpRequest &request, HttpResponse &response,
                         const Validators &validators);

// Whether the request's Range may be served: true without an If-Range, else only when its
// validator names the current content (a strong ETag match, or exactly the Last-Modified
// date). A reader whose copy is stale gets the whole file, never a piece of another one.
bool rangeApplies(const HttpRequest &request, const Validators &validators);

} // namespace HttpCaching
