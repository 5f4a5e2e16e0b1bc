#include "tools/vela/commands.h"

#include <cstdio>

const std::vector<Command>& allCommands() {
    static const std::vector<Command> commands = {};
    return commands;
}

int fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\n", command, message.c_str());
    return 1;
}
