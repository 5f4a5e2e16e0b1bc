#pragma once

#include <cstdint>

#include "base/mem_stream.h"

// Decoded sizes beyond this are refused by default, whether the header states
// them or the data only reveals them while decoding: the header is untrusted
// input, and a whole item has to fit in memory packed and unpacked at once.
constexpr uint32_t kMaxLzmaDecodedSize = 1u << 30;

// Decodes data in the LZMA alone layout: 5 property bytes, the decoded size as
// a 64-bit little-endian number (all bits set: unknown, the data then ends with
// an end marker), then the compressed data. The result holds exactly the
// decoded bytes with both positions 0, as a file read whole; it is empty when
// the input is short, truncated or corrupt, states or decodes to more than
// maxDecodedSize bytes, or does not decode to exactly the stated size. The
// format has no check sum: damage the decoder cannot see gives wrong bytes of
// the right size, which the callers' MD5 check catches. The input's positions
// are left alone.
RefPtr<MemStream> decompressLzma(const MemStream& input,
                                 uint32_t maxDecodedSize = kMaxLzmaDecodedSize);
