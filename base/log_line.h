#pragma once

#include <cstdint>
#include <string>

// A moment of the wall clock. Seconds are 64-bit so that lines stamped after
// January 2038 still format.
struct TimeVal {
    int64_t seconds = 0;
    int32_t microseconds = 0;

    static TimeVal now();
    // Appends the seconds as local time, "[%H:%M:%S ".
    void formatClock(std::string& out) const;
};

// One log line exactly as the file and the log server receive it:
// "[14:03:07 52] NETWORK(ERR): Incorrect Port\r\n". The milliseconds carry no
// leading zeros.
std::string formatLogLine(const TimeVal& time, int32_t category, int32_t level, const char* text);
