/*
 * Turns the command line into one of three ends: version or help on standard output with status 0,
 * a usage error on standard error with kExitUsage, or the status of the command that was run. The
 * first argument decides; a command gets the arguments behind it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/own_command_line.h"
#include "tools/vela/commands.h"
#include "tools/vela/help_texts.h"

namespace {

bool isHelpOption(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

// Arguments from "--" on are not looked at, so in "-- -h" the second word stays an ordinary
// argument for the command.
bool wantsHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (isHelpOption(argument)) {
            return true;
        }
        if (argument == "--") {
            break;
        }
    }
    return false;
}

int printCommandHelp(const std::string& name) {
    const CommandHelp* help = findCommandHelp(name);
    if (!help) {
        std::fprintf(stderr, "vela: no command '%s' (see 'vela --help')\n", name.c_str());
        return kExitUsage;
    }
    std::fputs(formatCommandHelp(*help).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all = platform::ownArguments(argc, argv);
    if (all.empty()) {
        std::fputs(formatOverview().c_str(), stderr);
        return kExitUsage;
    }
    const std::string& first = all.front();
    if (first == "--version") {
        std::printf("vela %s\n", VELA_VERSION_TEXT);
        return 0;
    }
    if (isHelpOption(first) || (first == "help" && all.size() == 1)) {
        std::fputs(formatOverview().c_str(), stdout);
        return 0;
    }
    // The index is valid because a lone "help" was answered above, so at least two arguments are
    // left.
    if (first == "help") {
        return printCommandHelp(all[1]);
    }
    const std::vector<std::string> arguments(all.begin() + 1, all.end());
    for (const Command& command : allCommands()) {
        if (first == command.name) {
            // Help is looked for before the command runs, so "vela update --help" prints text and
            // starts no update.
            return wantsHelp(arguments) ? printCommandHelp(first) : command.run(arguments);
        }
    }
    std::fprintf(stderr, "vela: no command '%s' (see 'vela --help')\n", first.c_str());
    return kExitUsage;
}
