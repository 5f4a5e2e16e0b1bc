/*
 * Breaks a count of seconds into local calendar fields, reporting failure as false.
 */
#include <ctime>

#include "platform/local_time.h"

namespace platform {

bool toLocalTime(int64_t seconds, std::tm& out) {
    const __time64_t value = seconds;
    return ::_localtime64_s(&out, &value) == 0;
}

}  // namespace platform
