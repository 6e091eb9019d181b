/*
 * Fills in an answer's headers and content. The header list may hold a name several times, and
 * lookups see the first.
 */
#include "HttpResponse.h"

#include "HeaderList.h"

#include <algorithm>

void HttpResponse::setHeader(std::string_view name, std::string value)
{
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const auto &header) {
        return HeaderList::sameLetters(header.first, name);
    });
    // Replaces the first match alone; further ones put in by addHeader stay.
    if (found != headers.end())
        found->second = std::move(value);
    else
        headers.emplace_back(std::string(name), std::move(value));
}

void HttpResponse::addHeader(std::string_view name, std::string value)
{
    headers.emplace_back(std::string(name), std::move(value));
}

std::string HttpResponse::header(std::string_view name) const
{
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const auto &header) {
        return HeaderList::sameLetters(header.first, name);
    });
    return found == headers.end() ? std::string() : found->second;
}

void HttpResponse::setContent(std::string content, std::string type)
{
    body = std::move(content);
    contentType = std::move(type);
    // HttplibBridge::deliver prefers a file to the body, so a file set earlier would be sent in
    // place of this content.
    file.reset();
}

void HttpResponse::setText(std::string text)
{
    setContent(std::move(text), "text/plain; charset=utf-8");
}

void HttpResponse::redirect(std::string location, int redirectStatus)
{
    status = redirectStatus;
    // Set, not added, so that a second redirect replaces the first one's address.
    setHeader("Location", std::move(location));
}
