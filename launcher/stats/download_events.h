#pragma once

#include <cstdint>
#include <string>

// The usage events that tell how people get through the download: which id
// each moment reports and with which value.

struct DownloadEvent {
    std::string id;
    std::string value;
};

// The system's class, once per run, by the first of "Windows 11",
// "Windows 10", "Windows 7", "Windows XP" the name contains; any other
// system reports "completeRes_otherOS" with its whole name.
DownloadEvent systemClassEvent(const std::string& systemName);

// Which quarter of the download is done, named by its upper end:
// "completeRes_lessThan25" .. "completeRes_lessThan100", with "pause" after
// "completeRes_" when the band is reported for a pause.
enum class BandMoment { kRunning, kPaused };
std::string progressBandEvent(float fraction, BandMoment moment);

// The speed class of a rate in KiB/s. The names and the thresholds do not
// line up (1024 KiB/s is "less than 3m"); the table is the rule.
std::string speedClassEvent(uint32_t kibPerSecond);
