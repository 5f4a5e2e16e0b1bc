#include "platform/own_command_line.h"

namespace platform {

// A program here receives its arguments as a list only.
std::optional<std::string> ownCommandLine() {
    return std::nullopt;
}

std::vector<std::string> ownArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace platform
