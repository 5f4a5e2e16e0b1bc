#include "tools/vela/commands.h"

#include <cstdio>

// One run function per cmd_*.cpp.
int runEventCommand(const std::vector<std::string>& arguments);

const std::vector<Command>& allCommands() {
    static const std::vector<Command> commands = {
        {"event", "post one usage event to the analytics service", "[--endpoint URL] ID [VALUE]",
         &runEventCommand},
    };
    return commands;
}

int fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\n", command, message.c_str());
    return 1;
}
