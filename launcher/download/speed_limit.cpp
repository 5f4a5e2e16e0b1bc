/*
 * Holds one process-wide number, without a lock or range check.
 */
#include "launcher/download/speed_limit.h"

namespace {

uint32_t limitKib = 200;

}  // namespace

uint32_t speedLimitKB() {
    return limitKib;
}

void setSpeedLimitKB(uint32_t kib) {
    limitKib = kib;
}
