#pragma once

#include <cstdint>
#include <span>

// The launcher's skin pictures built into the program, as PNG bytes, by
// resource id: 128 (window icon) and 162 to 208 as the main window names
// them. Empty for any other id.
std::span<const uint8_t> launcherPicture(int resourceId);
