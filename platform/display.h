#pragma once

namespace platform {

// Whether this session has a screen a window could appear on.
bool hasDisplay();

// Whether standard error goes to a terminal that can redraw lines in place.
bool stderrIsTerminal();

}  // namespace platform
