#pragma once

#include <cstddef>

namespace platform {

// Whether the standard error stream is an interactive terminal, where a
// progress line redrawn in place is welcome (and not in a log file or pipe).
bool standardErrorIsTerminal();
// The width of that terminal in columns; 80 when it cannot be told.
size_t standardErrorColumns();

}  // namespace platform
