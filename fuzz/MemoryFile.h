#pragma once

#include "WriteAll.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

// The fuzzer's input as a file that lives in memory, for readers that take a path or a
// descriptor: no disk writes, gone with the object.
class MemoryFile
{
public:
    MemoryFile(const uint8_t *data, size_t size) : mFd(memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        if (mFd >= 0) {
            writeAll(mFd, data, size);
            ::lseek(mFd, 0, SEEK_SET);
        }
    }
    ~MemoryFile()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    int fd() const { return mFd; }
    // A path that opens this file anew, at its start.
    QByteArray path() const { return "/proc/self/fd/" + QByteArray::number(mFd); }

private:
    int mFd;
};
