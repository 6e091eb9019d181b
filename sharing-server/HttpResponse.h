#pragma once

#include "UniqueFd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An answer as the server's handlers make it, for whichever HTTP library sends it: a status,
// headers, and a body or a stretch of a file, which is sent from the file as it is read.
struct HttpResponse
{
    struct FileRange
    {
        // Opened by the handler, so that what is sent is the file it found and checked.
        std::shared_ptr<const UniqueFd> file;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType;
    std::optional<FileRange> file;

    // Sets the header, in place of one of the name (letter case aside).
    void setHeader(std::string_view name, std::string value);
    // Adds the header beside those of the name (Set-Cookie).
    void addHeader(std::string_view name, std::string value);
    std::string header(std::string_view name) const;
    void setContent(std::string content, std::string type);
    // Plain text in UTF-8, as the endpoint's answers and errors are.
    void setText(std::string text);
    // Sends the reader on to location: 303 ("see other") after a form, by default.
    void redirect(std::string location, int redirectStatus = 303);
};
