#include "tools/vela/commands.h"

#include <cstdio>

// One run function per cmd_*.cpp.
int runPublishCommand(const std::vector<std::string>& arguments);

const std::vector<Command>& allCommands() {
    static const std::vector<Command> commands = {
        {"publish", "turn a build folder into a version of a channel",
         "BUILD_DIR CHANNEL_DIR --version ID [--manifest NAME] [--previous VERSION_DIR]\n"
         "    [--archive GLOB]... [--store GLOB]... [--plugin GLOB]... [--sign GLOB]...\n"
         "    [--sign-key PRIVATE.pem] [--loading FILE]",
         &runPublishCommand},
    };
    return commands;
}

int fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\n", command, message.c_str());
    return 1;
}
