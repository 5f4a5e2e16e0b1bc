#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Calendar seconds as the local wall-clock time; thread-safe, unlike
// std::localtime. False when the seconds cannot be represented.
bool toLocalTime(int64_t seconds, std::tm& out);

}  // namespace platform
