/*
 * Measures paths in wide units, the unit in which Windows limits them.
 */
#include "platform/path_limit.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr size_t kLongestPathUnits = 32766;
constexpr size_t kMostBytesPerUnit = 3;

}  // namespace

bool fitsPathLimit(const std::string& path) {
    return win32::widen(path).size() <= kLongestPathUnits;
}

// An upper bound for buffers, 32766 * 3 = 98298 bytes; a path below it can still fail
// fitsPathLimit().
size_t pathLimitBytes() {
    return kLongestPathUnits * kMostBytesPerUnit;
}

}  // namespace platform
