#pragma once

#include <unistd.h>

#include <utility>

// An open file descriptor, closed with its owner.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            close();
            mFd = std::exchange(other.mFd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { close(); }

    int get() const { return mFd; }
    explicit operator bool() const { return mFd >= 0; }
    // Gives the descriptor up to a new owner.
    [[nodiscard]] int release() { return std::exchange(mFd, -1); }
    // False when closing reported an error, as a write that never reached the disk does.
    bool close() { return mFd < 0 || ::close(std::exchange(mFd, -1)) == 0; }

private:
    int mFd = -1;
};
