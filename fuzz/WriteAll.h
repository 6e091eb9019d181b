#pragma once

#include <cstddef>
#include <cstdint>
#include <unistd.h>

// Writes all of data to fd; false when a write failed.
inline bool writeAll(int fd, const uint8_t *data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}
