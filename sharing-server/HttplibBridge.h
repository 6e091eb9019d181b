#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// The server's requests and answers to and from cpp-httplib's, which receives and sends them.
namespace HttplibBridge {

HttpRequest requestOf(const httplib::Request &request);
// Moves the answer into httplib's; a file is read as httplib sends it.
void deliver(HttpResponse answer, httplib::Response &response);

} // namespace HttplibBridge
