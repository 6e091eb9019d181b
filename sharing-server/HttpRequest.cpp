#include "HttpRequest.h"

#include "HeaderList.h"

#include <algorithm>

namespace {

const std::pair<std::string, std::string> *headerNamed(const HttpRequest::Fields &headers,
                                                       std::string_view name)
{
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const auto &header) {
        return HeaderList::sameLetters(header.first, name);
    });
    return found == headers.end() ? nullptr : &*found;
}

const std::pair<std::string, std::string> *argumentNamed(const HttpRequest::Fields &arguments,
                                                         std::string_view name)
{
    const auto found =
        std::find_if(arguments.begin(), arguments.end(),
                     [name](const auto &argument) { return argument.first == name; });
    return found == arguments.end() ? nullptr : &*found;
}

} // namespace

std::string HttpRequest::header(std::string_view name) const
{
    const auto *found = headerNamed(headers, name);
    return found ? found->second : std::string();
}

bool HttpRequest::hasHeader(std::string_view name) const
{
    return headerNamed(headers, name) != nullptr;
}

std::string HttpRequest::argument(std::string_view name) const
{
    const auto *found = argumentNamed(arguments, name);
    return found ? found->second : std::string();
}

bool HttpRequest::hasArgument(std::string_view name) const
{
    return argumentNamed(arguments, name) != nullptr;
}
