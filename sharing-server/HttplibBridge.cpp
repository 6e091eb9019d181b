/*
 * Copies requests out of httplib's types and moves answers into them. A body is handed over whole,
 * while a file is opened here and read piece by piece when httplib asks for it.
 */
#include "HttplibBridge.h"

#include <httplib.h>

#include <fstream>
#include <memory>

namespace HttplibBridge {

HttpRequest requestOf(const httplib::Request &request)
{
    HttpRequest ours;
    ours.method = request.method;
    ours.path = request.path;
    ours.remoteAddress = request.remote_addr;
    ours.headers.assign(request.headers.begin(), request.headers.end());
    ours.arguments.assign(request.params.begin(), request.params.end());
    ours.body = request.body;
    return ours;
}

void deliver(HttpResponse answer, httplib::Response &response)
{
    response.status = answer.status;
    for (auto &[name, value] : answer.headers)
        response.headers.emplace(std::move(name), std::move(value));
    if (!answer.file) {
        // An answer with neither body nor type, such as a bare redirect, gets no content.
        if (!answer.body.empty() || !answer.contentType.empty())
            response.set_content(std::move(answer.body), answer.contentType);
        return;
    }
    // Shared because httplib keeps the provider in a std::function, which must be copyable, and a
    // stream is not.
    auto file = std::make_shared<std::ifstream>(answer.file->path, std::ios::binary);
    const std::uint64_t start = answer.file->offset;
    response.set_content_provider(
        std::size_t(answer.file->length), answer.contentType,
        [file, start](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            char buffer[64 * 1024];
            // The offset counts from the start of the stretch: with start 1000, offset 65536 reads
            // at 66536.
            file->seekg(std::streamoff(start + offset));
            file->read(buffer, std::streamsize(std::min(length, sizeof buffer)));
            const auto got = file->gcount();
            // Reading nothing, as when the file has become shorter, returns false and ends the
            // transfer.
            return got > 0 && sink.write(buffer, std::size_t(got));
        });
}

} // namespace HttplibBridge
