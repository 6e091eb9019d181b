/*
 * Finds a client's address by walking the forwarding headers backwards from the connected peer.
 * clientAddress() gathers the chain with entries(), turns to Forwarded and forValue() only when
 * X-Forwarded-For gave no entry, and runs each hop it visits through normalAddress(). Trust is
 * decided by comparing text, so the trusted list must hold addresses in normalAddress()'s
 * spelling.
 */
#include "ForwardedFor.h"

#include "HeaderList.h"
#include "HttpRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The comma-separated entries of every line of the header, in the order they came.
std::vector<std::string> entries(const HttpRequest &request, std::string_view name)
{
    std::vector<std::string> found;
    for (const auto &[field, value] : request.headers) {
        if (!HeaderList::sameLetters(field, name))
            continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            found.emplace_back(trimmed(rest.substr(0, comma)));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return found;
}

// The "for=" value of one element of Forwarded ("for=...;proto=https;by=..."), or empty.
std::string forValue(std::string_view element)
{
    while (!element.empty()) {
        const auto semicolon = element.find(';');
        const std::string_view pair = trimmed(element.substr(0, semicolon));
        // A bare "for=" without a value is passed over; quotes and ports are left for
        // normalAddress().
        if (pair.size() > 4 && HeaderList::sameLetters(pair.substr(0, 4), "for="))
            return std::string(pair.substr(4));
        element = semicolon == std::string_view::npos ? std::string_view()
                                                      : element.substr(semicolon + 1);
    }
    return {};
}

} // namespace

namespace ForwardedFor {

std::optional<std::string> normalAddress(std::string_view text)
{
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    if (text.starts_with('[')) {
        // "[v6]" or "[v6]:port"
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        text = text.substr(1, close - 1);
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        // Exactly one colon means a port, since a bare IPv6 address has at least two.
        text = text.substr(0, text.find(':')); // "v4:port"
    }
    const std::string address(text);
    char normal[INET6_ADDRSTRLEN] = "";
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return ::inet_ntop(AF_INET, &v4, normal, sizeof normal);
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return std::nullopt;
    // On a dual-stack socket an IPv4 peer appears in this mapped form; its last four bytes, from
    // offset 12, give the text that can match an IPv4 entry of the trusted list.
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return ::inet_ntop(AF_INET, v6.s6_addr + 12, normal, sizeof normal);
    return ::inet_ntop(AF_INET6, &v6, normal, sizeof normal);
}

std::string clientAddress(const HttpRequest &request, const std::string &peer,
                          const std::vector<std::string> &trusted)
{
    const auto isTrusted = [&trusted](const std::string &address) {
        return std::find(trusted.begin(), trusted.end(), address) != trusted.end();
    };
    const auto normalPeer = normalAddress(peer);
    if (!normalPeer || !isTrusted(*normalPeer))
        return peer;
    std::vector<std::string> chain = entries(request, "X-Forwarded-For");
    // An element without "for=" adds an empty string, which keeps its place in the chain and ends
    // the walk when reached, as it is no address.
    if (chain.empty()) {
        for (const std::string &element : entries(request, "Forwarded"))
            chain.push_back(forValue(element));
    }
    // From the nearest proxy back: the first address that no trusted proxy has.
    std::string client = *normalPeer;
    // With A and B trusted, peer A and the header "X, C, B", the walk takes B, then C, and stops
    // there as C is not trusted; X is never read.
    for (auto entry = chain.rbegin(); entry != chain.rend() && isTrusted(client); ++entry) {
        const auto address = normalAddress(*entry);
        // Nothing beyond an unreadable hop is believed, so the last address reached stands.
        if (!address)
            break;
        client = *address;
    }
    return client;
}

} // namespace ForwardedFor
