#pragma once

#include <cstdint>
#include <optional>

// Whether a disk with freeBytes left holds the rest of a package of
// requiredGB GiB once doneBytes of it are in place. The need is worked out
// in 32-bit float (2.8 GiB is the float nearest to 2.8 x 1024^3, not the
// exact product) and truncated to whole bytes; when done already exceeds the
// package the need is nothing and the check passes. A disk whose free space
// is unknown (nothing) passes.
bool diskHoldsRest(std::optional<uint64_t> freeBytes, float requiredGB, uint64_t doneBytes);

// The bytes still needed, as diskHoldsRest works it out.
uint64_t bytesStillNeeded(float requiredGB, uint64_t doneBytes);
