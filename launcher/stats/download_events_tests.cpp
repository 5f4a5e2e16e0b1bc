/*
 * Checks the three event pickers against tables of inputs and expected ids, one test for each
 * picker. The rows sit on the thresholds and often just below them, where a wrong comparison would
 * show. Every check streams its input, so a failure names the row that caused it.
 */
#include "launcher/stats/download_events.h"

#include <gtest/gtest.h>

namespace {

struct SystemRow {
    const char* name;
    const char* id;
    const char* value;
};

TEST(DownloadEvents, SystemClassByTheFirstNameItContains) {
    // A recognised system reports an empty value because its id says enough; 8.1 matches no entry,
    // so the whole name has to travel as the value.
    const SystemRow rows[] = {
        {"Microsoft Windows 11", "completeRes_win11", ""},
        {"Microsoft Windows 10", "completeRes_win10", ""},
        {"Microsoft Windows 7", "completeRes_win7", ""},
        {"Microsoft Windows XP Professional x64 Edition", "completeRes_winXP", ""},
        {"Microsoft Windows 8.1", "completeRes_otherOS", "Microsoft Windows 8.1"},
        {"Debian GNU/Linux 12 (bookworm)", "completeRes_otherOS", "Debian GNU/Linux 12 (bookworm)"},
        {"Unknown System", "completeRes_otherOS", "Unknown System"},
    };
    for (const SystemRow& row : rows) {
        const DownloadEvent event = systemClassEvent(row.name);
        EXPECT_EQ(event.id, row.id) << row.name;
        EXPECT_EQ(event.value, row.value) << row.name;
    }
}

struct BandRow {
    float fraction;
    const char* running;
    const char* paused;
};

TEST(DownloadEvents, BandsNameTheUpperEndOfTheQuarter) {
    // 0.25, 0.5 and 0.75 are exact in binary, so these rows really hit the boundaries and show
    // that each one opens the next band. 1.0 stays in the last band.
    const BandRow rows[] = {
        {0.0f, "completeRes_lessThan25", "completeRes_pauseLessThan25"},
        {0.2499f, "completeRes_lessThan25", "completeRes_pauseLessThan25"},
        {0.25f, "completeRes_lessThan50", "completeRes_pauseLessThan50"},
        {0.5f, "completeRes_lessThan75", "completeRes_pauseLessThan75"},
        {0.7499f, "completeRes_lessThan75", "completeRes_pauseLessThan75"},
        {0.75f, "completeRes_lessThan100", "completeRes_pauseLessThan100"},
        {1.0f, "completeRes_lessThan100", "completeRes_pauseLessThan100"},
    };
    for (const BandRow& row : rows) {
        EXPECT_EQ(progressBandEvent(row.fraction, BandMoment::kRunning), row.running)
            << row.fraction;
        EXPECT_EQ(progressBandEvent(row.fraction, BandMoment::kPaused), row.paused) << row.fraction;
    }
}

struct SpeedRow {
    uint32_t rate;
    const char* id;
};

TEST(DownloadEvents, SpeedClassFollowsTheTableNotTheNames) {
    // Neighbours such as 1023 and 1024 pin a bound as inclusive: 1023 is still in the class that
    // starts at 500, while 1024 opens the next. 0 and UINT32_MAX cover both ends of the range, so
    // no rate is left without a class.
    const SpeedRow rows[] = {
        {0, "completeRes_SpdLessThan100k"},    {99, "completeRes_SpdLessThan100k"},
        {100, "completeRes_SpdLessThan500k"},  {499, "completeRes_SpdLessThan500k"},
        {500, "completeRes_SpdLessThan1m"},    {1023, "completeRes_SpdLessThan1m"},
        {1024, "completeRes_SpdLessThan3m"},   {3071, "completeRes_SpdLessThan3m"},
        {3072, "completeRes_SpdLessThan5m"},   {5120, "completeRes_SpdLessThan10m"},
        {10240, "completeRes_SpdLessThan30m"}, {30719, "completeRes_SpdLessThan30m"},
        {30720, "completeRes_SpdMoreThan30m"}, {UINT32_MAX, "completeRes_SpdMoreThan30m"},
    };
    for (const SpeedRow& row : rows) {
        EXPECT_EQ(speedClassEvent(row.rate), row.id) << row.rate;
    }
}

}  // namespace
