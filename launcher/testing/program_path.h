#pragma once

#include <string>

// The program's full path from PATH; empty when it is not installed.
std::string programPath(const std::string& name);
bool installed(const char* program);
