#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HttpRequest;

// The address of a request's client behind proxies that the server trusts: what the nearest
// one of them was connected from, as it appended it to X-Forwarded-For (or, without that
// header, to Forwarded's "for="). Addresses that a client wrote into those headers itself come
// before it and are never taken; from a peer that is no trusted proxy the headers count for
// nothing.
namespace ForwardedFor {

// An address in its usual text ("192.0.2.1", "2001:db8::1"; an IPv6-mapped IPv4 address as
// IPv4), from a header's form of it: with a port ("192.0.2.1:80", "[2001:db8::1]:80"), in
// quotes, or bare. Nothing when it is no address ("unknown", an obfuscated name).
std::optional<std::string> normalAddress(std::string_view text);

// The client's address: peer, or the forwarded address when peer is one of trusted (each in
// normalAddress()'s text).
std::string clientAddress(const HttpRequest &request, const std::string &peer,
                          const std::vector<std::string> &trusted);

} // namespace ForwardedFor
