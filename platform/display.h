#pragma once

namespace platform {

// Whether this session has a screen a window could appear on.
bool hasDisplay();

// What this session denies a window that places itself and is dragged by its
// own code, worth a line in the log; null when nothing is denied.
const char* displayLimitNote();

}  // namespace platform
