#include "platform/own_command_line.h"

namespace platform {

// A program here receives its arguments as a list only.
std::optional<std::string> ownCommandLine() {
    return std::nullopt;
}

}  // namespace platform
