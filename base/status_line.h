#pragma once

#include <cstdint>
#include <string>

// One line that tells a person at a terminal what a transfer is doing, used
// by the updater's terminal road and by `vela`: the item, how far it got,
// how fast, and while a failed attempt waits for the next one, why and how
// long.
struct TransferStatus {
    std::string item;  // a name or "file 2 of 8"; may be empty
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;      // 0: not known
    uint64_t bytesPerSecond = 0;  // 0: not known
    int32_t percent = -1;         // shown when the bytes are not known; -1: none
    // While waiting to try again: attempt is the one that comes next.
    std::string retryCause;  // e.g. "connection refused by 127.0.0.1:8080"
    uint32_t attempt = 0;
    uint32_t attempts = 0;
    uint32_t retryInMs = 0;
};

// "512 B", "1.5 KiB", "12.0 MiB", "1.20 GiB".
std::string formatByteCount(uint64_t bytes);

// The columns a terminal gives UTF-8 text: East Asian wide and fullwidth
// characters take two, combining marks none, everything else one.
size_t displayColumns(const std::string& text);

// The line without an end, at most `width` columns wide on the terminal:
// "data/big.7z  1.5 MiB of 12.0 MiB  830 KiB/s" or
// "config.xml  connection refused by 127.0.0.1:8080, retry 3 of 5 in 4 s".
// A name too long keeps its end, after "...": that is where names differ.
// Text is only ever cut between whole characters (with their marks); a wide
// character that would stand half outside is left out. Control characters
// and bytes that are not UTF-8 show as '?'.
std::string formatStatusLine(const TransferStatus& status, size_t width);

// How a line reaches the terminal: redrawn over the previous one, or as a
// line of its own where the output is a file or a pipe.
std::string redrawnLine(const std::string& line);
std::string plainLine(const std::string& line);
