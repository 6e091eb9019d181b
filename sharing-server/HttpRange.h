#pragma once

#include <cstdint>
#include <string_view>

// What a GET asks for of a file of a known size by its Range header. One range is served as
// asked, clamped to the file; several, or a header that is not understood, get the whole file,
// so that an answer is never larger than the file. Nothing that fits is 416.
struct HttpRange
{
    enum class Kind
    {
        Whole,
        Part,
        Unsatisfiable,
    };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0; // of a Part, both included
    std::uint64_t last = 0;

    static HttpRange of(std::string_view header, std::uint64_t size);
};
