#include "tools/vela/commands.h"

#include <cstdio>

int runLogd(const std::vector<std::string>& arguments);

const std::vector<Command>& allCommands() {
    static const std::vector<Command> commands = {
        {"logd", "print the log lines that programs send to the local log server",
         "[--port 2323] [--bind 127.0.0.1]", runLogd},
    };
    return commands;
}

int fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\n", command, message.c_str());
    return 1;
}
