#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

struct CapturedRun {
    ProcessOutcome outcome;
    std::string output;       // what the program wrote to its standard output
    bool overflowed = false;  // it wrote more than the caller would take
};

// Runs arguments[0] like runAndWait and keeps up to maxBytes of what it writes
// to its standard output; the rest is read and dropped, so the program never
// stalls on a full pipe.
CapturedRun runAndCapture(const std::vector<std::string>& arguments, size_t maxBytes);

}  // namespace platform
