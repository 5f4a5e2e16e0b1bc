#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an Exec key that starts program with no arguments: the path
// quoted as one argument, with the escapes of the desktop entry format on
// top. Nothing when the path is not UTF-8 text, which the format cannot hold.
std::optional<std::string> desktopExecValue(const std::string& program);

// The whole "[Desktop Entry]" file that starts program at logon.
std::optional<std::string> autostartDesktopEntry(const std::string& displayName,
                                                 const std::string& program);

}  // namespace platform
