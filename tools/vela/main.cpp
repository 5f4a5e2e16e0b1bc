#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vela/commands.h"

namespace {

void printOverview(FILE* out) {
    std::fprintf(out, "usage: vela COMMAND [ARGS...]   (vela COMMAND --help for details)\n\n");
    for (const Command& command : allCommands()) {
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    }
}

bool wantsHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return true;
        }
        if (argument == "--") {
            break;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        printOverview(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const Command& command : allCommands()) {
        if (command.name != std::string(argv[1])) {
            continue;
        }
        if (wantsHelp(arguments)) {
            std::printf("usage: vela %s %s\n\n%s\n", command.name, command.usage, command.summary);
            return 0;
        }
        return command.run(arguments);
    }
    std::fprintf(stderr, "vela: unknown command '%s' (see vela --help)\n", argv[1]);
    return 2;
}
