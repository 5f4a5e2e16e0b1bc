/*
 * Compares whole formatted lines with literal texts and checks the clock reading against the C
 * library's. The moments are built from local time, because the formatter prints local time.
 */
#include "base/log_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/log.h"

namespace {

// mktime undoes the local conversion made when formatting, so the expected texts need no fixed
// time zone. Years count from 1900 and months from 0, which makes this 1 November 2026; the -1
// lets mktime work out daylight saving.
TimeVal localMoment(int hour, int minute, int second, int32_t microseconds) {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 10;
    local.tm_mday = 1;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return {static_cast<int64_t>(std::mktime(&local)), microseconds};
}

TEST(LogLine, FormatsTimeCategoryLevelAndText) {
    struct Case {
        const char* name;
        TimeVal time;
        int32_t category;
        int32_t level;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"network error", localMoment(14, 3, 7, 52000), NETWORK, ERR, "Incorrect Port",
         "[14:03:07 52] NETWORK(ERR): Incorrect Port\r\n"},
        {"milliseconds without leading zeros", localMoment(9, 5, 3, 7999), MAIN, ERR, "connect err",
         "[09:05:03 7] MAIN(ERR): connect err\r\n"},
        {"zero milliseconds", localMoment(0, 0, 0, 0), SOUND, INFO, "",
         "[00:00:00 0] SOUND(INFO): \r\n"},
        {"last millisecond", localMoment(23, 59, 59, 999999), RES, FATAL, "x",
         "[23:59:59 999] RES(FATAL): x\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLogLine(c.time, c.category, c.level, c.text), c.line) << c.name;
    }
}

TEST(LogLine, NowIsCloseToTheSystemClock) {
    const TimeVal now = TimeVal::now();
    // The two clocks are read one after the other, so a second may turn over between them.
    EXPECT_LE(std::abs(now.seconds - static_cast<int64_t>(std::time(nullptr))), 1);
    EXPECT_GE(now.microseconds, 0);
    EXPECT_LT(now.microseconds, 1000000);
}

}  // namespace
