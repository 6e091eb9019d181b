#pragma once

#include <cstdio>
#include <memory>

// A C stdio file that is closed when its owner goes. Where the result of the close matters (a
// file being written), release() it and check std::fclose yourself.
struct StdioFileCloser
{
    void operator()(FILE *file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<FILE, StdioFileCloser>;
