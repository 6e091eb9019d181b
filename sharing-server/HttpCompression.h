#pragma once

#include <string>
#include <string_view>

// gzip for the text answers (pages, stylesheet, script) of a client that accepts it.
namespace HttpCompression {

// Whether an Accept-Encoding header takes gzip: named, or "*", with a weight above 0.
bool acceptsGzip(std::string_view acceptEncoding);

// The content as a gzip stream (RFC 1952).
std::string gzip(std::string_view content);

} // namespace HttpCompression
