/*
 * Decides from Accept-Encoding whether a client takes gzip, and compresses a whole text in memory.
 * acceptsGzip splits the header into codings and has weightOf read the parameters of each; gzip
 * works independently of that and throws when zlib fails, so a caller never gets a partial stream.
 */
#include "HttpCompression.h"

#include "HeaderList.h"

#include <zlib.h>

#include <charconv>
#include <optional>
#include <stdexcept>

namespace {

// The weight of "gzip;q=0.5" from its parameters; 1 without one.
double weightOf(std::string_view parameters)
{
    double weight = 1;
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const std::string_view parameter = HeaderList::trimmed(parameters.substr(0, semicolon));
        if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
            parameter[1] == '=') {
            const auto value = parameter.substr(2);
            double read = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), read);
            // The number must fill the whole value: "0.5" counts as 0.5, while "0.5x" counts as 0
            // and so refuses the coding.
            weight = error == std::errc() && end == value.data() + value.size() ? read : 0;
        }
        parameters = semicolon == std::string_view::npos ? std::string_view()
                                                         : parameters.substr(semicolon + 1);
    }
    return weight;
}

} // namespace

namespace HttpCompression {

bool acceptsGzip(std::string_view acceptEncoding)
{
    // Kept apart because a named gzip outranks "*" wherever it stands: "gzip;q=0, *" gives named 0
    // and any 1, and the answer is no. With neither present, as in an empty header, it is no too.
    std::optional<double> named;
    std::optional<double> any;
    HeaderList::forEach(acceptEncoding, [&](std::string_view entry) {
        const auto semicolon = entry.find(';');
        const std::string_view coding = HeaderList::trimmed(entry.substr(0, semicolon));
        const double weight =
            semicolon == std::string_view::npos ? 1 : weightOf(entry.substr(semicolon + 1));
        if (HeaderList::sameLetters(coding, "gzip") || HeaderList::sameLetters(coding, "x-gzip"))
            named = weight;
        else if (coding == "*")
            any = weight;
    });
    return named ? *named > 0 : any.value_or(0) > 0;
}

std::string gzip(std::string_view content)
{
    z_stream stream{};
    // 15 bits of window, and 16 for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("cannot start gzip");
    // Asked after deflateInit2, the bound allows for the chosen settings and wrapper, so a single
    // deflate call with Z_FINISH has room for everything.
    std::string compressed(deflateBound(&stream, uLong(content.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    // Frees zlib's state before the result is checked, so that the throw below does not leak it.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("cannot gzip an answer");
    return compressed;
}

} // namespace HttpCompression
