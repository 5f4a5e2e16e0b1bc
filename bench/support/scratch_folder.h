#pragma once

#include <string>

// A folder under the system's temporary folder for large benchmark inputs,
// made on first use and removed with everything in it when the program ends.
std::string scratchPath(const std::string& name);
