/*
 * Reads the process's command line from Windows itself as wide text, so the narrow argv that
 * ownArguments() is handed goes unused.
 */
#include <windows.h>

#include "platform/command_line.h"
#include "platform/own_command_line.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::optional<std::string> ownCommandLine() {
    return win32::narrow(::GetCommandLineW());
}

std::vector<std::string> ownArguments(int, char**) {
    std::vector<std::string> arguments = splitCommandLine(win32::narrow(::GetCommandLineW()));
    // The first entry is the program's own name.
    if (!arguments.empty()) {
        arguments.erase(arguments.begin());
    }
    return arguments;
}

}  // namespace platform
