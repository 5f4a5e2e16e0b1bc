#pragma once

#include <string>
#include <vector>

// The tool run as an operator runs it, for the command tests.
struct ToolRun {
    int status;
    std::string output;
    std::string errors;
};

// Runs `vela` with the arguments and waits for it (30 s at most).
ToolRun vela(const std::vector<std::string>& arguments);
