#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>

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

// When a file was last written.
inline std::int64_t milliseconds(std::filesystem::file_time_type time)
{
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(file_clock::to_sys(time).time_since_epoch())
        .count();
}

} // namespace UtcTime
