#pragma once

namespace platform {

// Whether this session has a screen a window could appear on.
bool hasDisplay();

}  // namespace platform
