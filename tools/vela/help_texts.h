#pragma once

#include <string>
#include <vector>

// What `vela help COMMAND` shows: every option with its default, and one
// example an operator can adapt.
struct OptionHelp {
    const char* spelling;  // "--attempts N"
    const char* text;      // what it does, its default last
};

struct CommandHelp {
    const char* name;
    const char* summary;
    const char* synopsis;  // after "usage: vela NAME "
    std::vector<OptionHelp> options;
    const char* details;  // may be empty
    const char* example;
};

const std::vector<CommandHelp>& commandHelps();
// Null for a name that is no command.
const CommandHelp* findCommandHelp(const std::string& name);
std::string formatCommandHelp(const CommandHelp& help);
// The list of commands, for `vela --help`.
std::string formatOverview();
