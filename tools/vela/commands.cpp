/*
 * Maps each subcommand name to its run function and gives commands their two ways to report
 * trouble, both of which return the exit status so that a caller can end with `return fail(...)`.
 */
#include "tools/vela/commands.h"

#include <cstdio>

// One run function per cmd_*.cpp.
int runEvent(const std::vector<std::string>& arguments);
int runFetch(const std::vector<std::string>& arguments);
int runKeygen(const std::vector<std::string>& arguments);
int runLogd(const std::vector<std::string>& arguments);
int runPublish(const std::vector<std::string>& arguments);
int runRecord(const std::vector<std::string>& arguments);
int runSign(const std::vector<std::string>& arguments);
int runUpdate(const std::vector<std::string>& arguments);
int runVerify(const std::vector<std::string>& arguments);

// Built on the first call and kept until the program ends, so the reference stays valid. A new
// command needs its declaration above and a row here.
const std::vector<Command>& allCommands() {
    static const std::vector<Command> commands = {
        {"event", runEvent}, {"fetch", runFetch},     {"keygen", runKeygen},
        {"logd", runLogd},   {"publish", runPublish}, {"record", runRecord},
        {"sign", runSign},   {"update", runUpdate},   {"verify", runVerify},
    };
    return commands;
}

int fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\n", command, message.c_str());
    return kExitFailure;
}

// The command name is printed twice, the second time in the hint.
int usageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\nsee 'vela help %s'\n", command, message.c_str(), command);
    return kExitUsage;
}
