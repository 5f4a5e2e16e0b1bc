#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The command line this process was started with, as one string, where the
// system hands a program one (Windows: quotes and all, so the parameters can
// be passed on exactly); nothing where it hands a list of arguments.
std::optional<std::string> ownCommandLine();

// The program's arguments after its name. On Windows they are split again
// from the system's UTF-16 command line, since argv came through the narrow
// code page, which may lack some of their letters.
std::vector<std::string> ownArguments(int argc, char** argv);

}  // namespace platform
