#pragma once

#include <string>

namespace platform {

// The user's configuration folder: configRoot when given, else an absolute
// $XDG_CONFIG_HOME, else ~/.config.
std::string userConfigFolder(const std::string& configRoot);

}  // namespace platform
