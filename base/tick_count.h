#pragma once

#include <cstdint>

// Milliseconds on a monotonic clock, as a 32-bit counter that wraps about
// every 49 days: differences of two readings stay right across the wrap.
uint32_t tickCount();
