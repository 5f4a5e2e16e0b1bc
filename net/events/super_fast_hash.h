#pragma once

#include <cstddef>
#include <cstdint>

// Paul Hsieh's SuperFastHash as published: 32 bits, seeded with the length,
// 16-bit little-endian reads and signed tail bytes. 0 for no bytes.
uint32_t superFastHash(const void* data, size_t length);
