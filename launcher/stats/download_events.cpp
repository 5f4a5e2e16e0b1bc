/*
 * Picks the event id for a system name, a progress fraction or a download rate, keeping nothing
 * between calls. Both tables are scanned from the top and the first match wins, so the order of
 * their rows is part of the rule.
 */
#include "launcher/stats/download_events.h"

namespace {

struct SystemRow {
    const char* contains;
    const char* id;
};

constexpr SystemRow kSystems[] = {
    {"Windows 11", "completeRes_win11"},
    {"Windows 10", "completeRes_win10"},
    {"Windows 7", "completeRes_win7"},
    {"Windows XP", "completeRes_winXP"},
};

struct SpeedRow {
    uint32_t atLeast;
    const char* id;
};

// Must stay sorted from high to low and end with 0: a rate of 6000 fails 30720 and 10240 and stops
// at 5120.
constexpr SpeedRow kSpeeds[] = {
    {30720, "completeRes_SpdMoreThan30m"}, {10240, "completeRes_SpdLessThan30m"},
    {5120, "completeRes_SpdLessThan10m"},  {3072, "completeRes_SpdLessThan5m"},
    {1024, "completeRes_SpdLessThan3m"},   {500, "completeRes_SpdLessThan1m"},
    {100, "completeRes_SpdLessThan500k"},  {0, "completeRes_SpdLessThan100k"},
};

}  // namespace

DownloadEvent systemClassEvent(const std::string& systemName) {
    for (const SystemRow& row : kSystems) {
        if (systemName.find(row.contains) != std::string::npos) {
            return {row.id, ""};
        }
    }
    return {"completeRes_otherOS", systemName};
}

std::string progressBandEvent(float fraction, BandMoment moment) {
    // A boundary belongs to the quarter above it: exactly 0.5 gives "75".
    const char* upperEnd = fraction >= 0.75f   ? "100"
                           : fraction >= 0.5f  ? "75"
                           : fraction >= 0.25f ? "50"
                                               : "25";
    return std::string(moment == BandMoment::kPaused ? "completeRes_pauseLessThan"
                                                     : "completeRes_lessThan") +
           upperEnd;
}

std::string speedClassEvent(uint32_t kibPerSecond) {
    for (const SpeedRow& row : kSpeeds) {
        if (kibPerSecond >= row.atLeast) {
            return row.id;
        }
    }
    // Not reached while the last row is 0, since any unsigned rate matches it.
    return kSpeeds[sizeof(kSpeeds) / sizeof(kSpeeds[0]) - 1].id;
}
