/*
 * Converts seconds since 1970 to local time, using the reentrant localtime_r.
 */
#include "platform/local_time.h"

namespace platform {

bool toLocalTime(int64_t seconds, std::tm& out) {
    const time_t value = static_cast<time_t>(seconds);
    return ::localtime_r(&value, &out) != nullptr;
}

}  // namespace platform
