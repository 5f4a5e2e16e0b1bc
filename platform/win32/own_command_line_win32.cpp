#include <windows.h>

#include "platform/own_command_line.h"

namespace platform {

std::optional<std::string> ownCommandLine() {
    return std::string(::GetCommandLineA());
}

}  // namespace platform
