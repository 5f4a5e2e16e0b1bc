#pragma once

#include <cstdint>

// The launcher's fixed user texts by their string ids (UTF-8). Skin texts
// carry the id of their text or format as their element id. Empty for an
// id the table does not hold.
const char* launcherString(uint32_t id);

constexpr uint32_t kStringOfficialTitle = 135;
constexpr uint32_t kStringFontName = 136;
constexpr uint32_t kStringExit = 142;
constexpr uint32_t kStringPercentFormat = 144;
constexpr uint32_t kStringInstalled = 149;
constexpr uint32_t kStringOrbisTitle = 159;
