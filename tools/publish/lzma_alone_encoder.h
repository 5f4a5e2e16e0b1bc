#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The preset `xz` uses when given none.
constexpr uint32_t kDefaultLzmaPreset = 6;

// Packs data in the LZMA alone layout that clients unpack: 5 property bytes,
// the decoded size as a 64-bit little-endian number, then the compressed
// stream. The size is always stated and the stream has no end marker, which
// every reader of the layout accepts (decompressLzma, `xz --format=lzma -d`).
// The dictionary shrinks to the data's size, so small files cost readers and
// the encoder little memory; the result depends only on data and preset.
// False when the encoder refuses the preset or runs out of memory.
bool encodeLzmaAlone(const uint8_t* data, size_t size, uint32_t preset,
                     std::vector<uint8_t>& packed);
