#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

// Moments as the server keeps them, milliseconds since 1970, and as calendars write them.
namespace UtcTime {

// The wall clock's time: what the store keeps, the same for servers that share a database.
inline std::int64_t now()
{
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The calendar date and time in UTC.
inline std::tm calendar(std::int64_t milliseconds)
{
    const std::time_t seconds = std::time_t(milliseconds / 1000);
    std::tm moment{};
    gmtime_r(&seconds, &moment);
    return moment;
}

// When a file was last written, as fstat(2) tells it (st_mtim).
inline std::int64_t milliseconds(const timespec &time)
{
    return std::int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

} // namespace UtcTime
