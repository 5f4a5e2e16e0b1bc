#pragma once

#include <string>
#include <vector>

// One subcommand of `vela`; its help is in help_texts.cpp. run gets the
// arguments after the subcommand name and returns the exit status.
struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& arguments);
};

const std::vector<Command>& allCommands();

// Exit statuses, as scripts expect them from command-line tools.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failure of the work: prints "vela NAME: message" on stderr and returns
// kExitFailure. The message names the URL or file and the cause.
int fail(const char* command, const std::string& message);
// A misused command: prints "vela NAME: message" and where its help is, and
// returns kExitUsage.
int usageError(const char* command, const std::string& message);
