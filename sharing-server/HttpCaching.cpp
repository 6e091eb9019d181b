/*
 * Makes an answer's validators and checks a request's conditions against them. The texts from
 * etagOf and httpDate go out as headers and come back in later requests, where answeredNotModified
 * weighs If-None-Match or If-Modified-Since and rangeApplies judges If-Range more strictly. Times
 * are kept in milliseconds but HTTP dates carry whole seconds, so both date comparisons first
 * round the stored time down.
 */
#include "HttpCaching.h"

#include "HeaderList.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "UtcTime.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>

namespace {

// If-None-Match compares weakly: "W/" makes no difference, "*" matches any copy.
bool matchesAny(std::string_view header, std::string_view etag)
{
    bool matches = false;
    HeaderList::forEach(header, [&](std::string_view candidate) {
        if (candidate.starts_with("W/"))
            candidate.remove_prefix(2);
        // Only the candidate loses its "W/", so etag must be a strong one, as etagOf makes it.
        matches = matches || candidate == "*" || candidate == etag;
    });
    return matches;
}

} // namespace

namespace HttpCaching {

std::string httpDate(std::int64_t milliseconds)
{
    const std::tm moment = UtcTime::calendar(milliseconds);
    // strftime's names would follow the locale; HTTP's are English.
    static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[moment.tm_wday],
                  moment.tm_mday, kMonths[moment.tm_mon], moment.tm_year + 1900, moment.tm_hour,
                  moment.tm_min, moment.tm_sec);
    return text;
}

std::optional<std::int64_t> parseHttpDate(std::string_view text)
{
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::tm moment{};
    char day[4] = {}, month[4] = {}, zone[4] = {};
    int consumed = 0;
    const std::string copy(text);
    // %n is not counted among the eight fields. consumed catches text after the zone: "GMTx" fills
    // zone with "GMT" but leaves one character over.
    if (std::sscanf(copy.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %3s%n", day, &moment.tm_mday, month,
                    &moment.tm_year, &moment.tm_hour, &moment.tm_min, &moment.tm_sec, zone,
                    &consumed) != 8 ||
        std::size_t(consumed) != copy.size() || std::string_view(zone) != "GMT")
        return std::nullopt;
    // The place gives the number: "Mar" is found at 6, so month 2. The length test refuses "J",
    // found at 0, and the remainder test a match across two names, such as "anF" at 1.
    const auto monthAt = kMonths.find(month);
    if (std::string_view(month).size() != 3 || monthAt == std::string_view::npos ||
        monthAt % 3 != 0)
        return std::nullopt;
    moment.tm_mon = int(monthAt / 3);
    moment.tm_year -= 1900;
    return std::int64_t(timegm(&moment)) * 1000;
}

std::string etagOf(std::string_view content)
{
    unsigned char digest[16];
    // Hashed without a key, so equal content gives an equal tag: 16 bytes, 32 hex digits between
    // the quotes.
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char *>(content.data()), content.size(),
                       nullptr, 0);
    char hex[2 * sizeof digest + 1];
    return "\"" + std::string(sodium_bin2hex(hex, sizeof hex, digest, sizeof digest)) + "\"";
}

bool answeredNotModified(const HttpRequest &request, HttpResponse &response,
                         const Validators &validators)
{
    // Set before the decision, so that a 304 carries the validators as well as a full answer.
    response.setHeader("ETag", validators.etag);
    if (validators.lastModified)
        response.setHeader("Last-Modified", httpDate(*validators.lastModified));
    response.setHeader("Cache-Control", validators.cacheControl);
    bool current = false;
    if (request.hasHeader("If-None-Match")) {
        current = matchesAny(request.header("If-None-Match"), validators.etag);
    } else if (validators.dateTellsChanges && validators.lastModified &&
               request.hasHeader("If-Modified-Since")) {
        const auto since = parseHttpDate(request.header("If-Modified-Since"));
        // Unrounded, a time of 1500 ms would be sent as second 1, come back as 1000 and seem newer
        // than the reader's copy.
        current = since && *validators.lastModified / 1000 * 1000 <= *since;
    }
    if (current)
        response.status = 304;
    return current;
}

bool rangeApplies(const HttpRequest &request, const Validators &validators)
{
    if (!request.hasHeader("If-Range"))
        return true;
    const std::string header = request.header("If-Range");
    const std::string_view condition = HeaderList::trimmed(header);
    // A weak validator never allows a range.
    if (condition.starts_with("W/"))
        return false;
    if (condition.starts_with("\""))
        return condition == validators.etag;
    const auto date = parseHttpDate(condition);
    // A date that cannot be read, or an empty header, refuses the range.
    return date && validators.lastModified && *date == *validators.lastModified / 1000 * 1000;
}

} // namespace HttpCaching
