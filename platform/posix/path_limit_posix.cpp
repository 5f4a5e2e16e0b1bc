/*
 * Tells whether a path still leaves room for its terminating null within PATH_MAX bytes.
 */
#include <climits>

#include "platform/path_limit.h"

namespace platform {

bool fitsPathLimit(const std::string& path) {
    return path.size() < PATH_MAX;
}

size_t pathLimitBytes() {
    return PATH_MAX - 1;
}

}  // namespace platform
