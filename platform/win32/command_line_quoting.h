#pragma once

#include <string>
#include <vector>

namespace platform::win32 {

// The command line that a Windows program's runtime splits back into exactly
// these arguments (see splitCommandLine). The program's path is only quoted,
// since a path cannot hold a quote; the others follow the backslash-quote
// rules.
std::string joinCommandLine(const std::vector<std::string>& arguments);

}  // namespace platform::win32
