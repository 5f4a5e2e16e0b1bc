#pragma once

#include <optional>
#include <string>

namespace platform {

// The command line this process was started with, as one string, where the
// system hands a program one (Windows: quotes and all, so the parameters can
// be passed on exactly); nothing where it hands a list of arguments.
std::optional<std::string> ownCommandLine();

}  // namespace platform
