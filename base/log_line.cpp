/*
 * Takes the wall-clock time and joins it with category, level and text into one finished log line.
 */
#include "base/log_line.h"

#include <chrono>
#include <ctime>

#include "base/log.h"
#include "platform/local_time.h"

TimeVal TimeVal::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    return {micros / 1000000, static_cast<int32_t>(micros % 1000000)};
}

void TimeVal::formatClock(std::string& out) const {
    std::tm local{};
    char buffer[256];
    // On failure nothing is appended, so the line then starts with the milliseconds, as in "52]
    // NETWORK(ERR): ".
    if (!platform::toLocalTime(seconds, local) ||
        std::strftime(buffer, sizeof buffer, "[%H:%M:%S ", &local) == 0) {
        return;
    }
    out += buffer;
}

std::string formatLogLine(const TimeVal& time, int32_t category, int32_t level, const char* text) {
    std::string line;
    line.reserve(64 + std::char_traits<char>::length(text));
    time.formatClock(line);
    // Integer division drops the rest: 7999 microseconds give 7, and 999999 give 999, never 1000.
    line += std::to_string(time.microseconds / 1000);
    line += "] ";
    line += logCategoryName(category);
    line += '(';
    line += logLevelName(level);
    line += "): ";
    line += text;
    line += "\r\n";
    return line;
}
