/*
 * Paths pass through unchanged here, and no short form is ever offered.
 */
#include "platform/long_names.h"

namespace platform {

std::string expandShortNames(const std::string& path) {
    return path;
}

std::optional<std::string> shortPathForTesting(const std::string&) {
    return std::nullopt;
}

}  // namespace platform
