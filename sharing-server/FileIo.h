#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <system_error>

// pread and pwrite as the stores use them on uploads and audio: a call that a signal cut short
// is made again, and a failure throws, naming `what`.
namespace FileIo {

// Up to size bytes of fd from offset; 0 at its end.
inline std::size_t readAt(int fd, void *buffer, std::size_t size, off_t offset, const char *what)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, offset);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), what);
    }
}

// All of size bytes into fd at offset. A write cut short (a full disk) is a failure, not a
// reason to write the rest elsewhere.
inline void writeAllAt(int fd, const void *buffer, std::size_t size, off_t offset,
                       const std::string &what)
{
    const auto *bytes = static_cast<const char *>(buffer);
    for (std::size_t written = 0; written < size;) {
        const ssize_t put = ::pwrite(fd, bytes + written, size - written, offset + off_t(written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw std::runtime_error(what);
        written += std::size_t(put);
    }
}

} // namespace FileIo
