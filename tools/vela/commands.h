#pragma once

#include <string>
#include <vector>

// One subcommand of `vela`. run gets the arguments after the subcommand name
// and returns the exit status; failures print one line "vela NAME: reason"
// on stderr (see fail()).
struct Command {
    const char* name;
    const char* summary;
    const char* usage;  // shown by --help, after "usage: vela NAME "
    int (*run)(const std::vector<std::string>& arguments);
};

const std::vector<Command>& allCommands();

// Prints "vela NAME: message" on stderr and returns 1.
int fail(const char* command, const std::string& message);
