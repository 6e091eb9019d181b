#pragma once

#include <string_view>

struct HttpResponse;

// The body of an upload, taken as it arrives: the parts of a multipart form, or the bytes of
// another body, then its end.
class HttpUploadBody
{
public:
    virtual ~HttpUploadBody() = default;
    // A part of a multipart body begins; whether to go on.
    virtual bool partBegins(std::string_view name) = 0;
    // Bytes of the body (of its current part); whether to go on.
    virtual bool received(std::string_view data) = 0;
    // The answer once the body has ended; whole: it came whole and well formed.
    virtual void finish(bool whole, HttpResponse &response) = 0;
};
