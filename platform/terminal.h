#pragma once

namespace platform {

// Whether the standard error stream is an interactive terminal, where a
// progress line redrawn in place is welcome (and not in a log file or pipe).
bool standardErrorIsTerminal();

}  // namespace platform
