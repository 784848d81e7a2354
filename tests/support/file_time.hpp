#pragma once

#include <windows.h>

#include <cstdint>

namespace frameloft::testing {

// A FILETIME as one count of 100-nanosecond steps, to compare times that
// different processes took.
inline uint64_t file_time_count(const FILETIME& time)
{
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The system time now, as such a count.
inline uint64_t system_time_now()
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    return file_time_count(now);
}

} // namespace frameloft::testing
