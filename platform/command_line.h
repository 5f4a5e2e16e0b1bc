#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a command line into arguments the way a Windows program's runtime
// does, so command lines written for Windows mean the same here. The first
// token names the program: quotes only group it (a path cannot hold a quote)
// and backslashes are left alone. Later tokens follow the backslash-quote
// rules: 2n backslashes before a quote give n and the quote groups, 2n+1 give
// n and a literal quote, "" inside quotes is a literal quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// What follows the program's name on a command line, from the first
// character after the blanks behind it, unchanged: the parameter string that
// a Windows program is handed, quotes and all.
std::string parametersAfterProgram(const std::string& commandLine);

// The arguments of a command line, the first made the path of the program file
// to start: '\' becomes '/', and a bare name is looked for beside the running
// program first (in any letter case, as Windows would find it), then left to
// the current folder. No search path is used, so what starts is what a
// signature check of that path has seen.
std::vector<std::string> resolveCommandLine(const std::string& commandLine);

}  // namespace platform
