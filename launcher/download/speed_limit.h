#pragma once

#include <cstdint>

// The person's download speed limit in KiB per second, 0 for none; 200 until
// a dialog changes it. The dialogs set it and then post CONTROL_MSG 0, whose
// handler applies it to the engine. Loop thread only.
uint32_t speedLimitKB();
void setSpeedLimitKB(uint32_t kib);
