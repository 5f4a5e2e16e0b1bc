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

const std::vector<Command>& allCommands() {
    static const std::vector<Command> commands = {
        {"event", "post one usage event to the analytics service", "[--endpoint URL] ID [VALUE]",
         runEvent},
        {"fetch", "fetch one URL with the system's HTTP client into a file",
         "URL -o FILE [--timeout MS] [--attempts N] [--range-start N] [--range-length N] "
         "[--limit KIB_PER_S]",
         runFetch},
        {"keygen", "make a publisher key pair for code signatures", "PRIVATE.pem PUBLIC.pem",
         runKeygen},
        {"logd", "print the log lines that programs send to the local log server",
         "[--port 2323] [--bind 127.0.0.1]", runLogd},
        {"publish", "turn a build folder into a version of a channel",
         "BUILD_DIR CHANNEL_DIR --version ID [--manifest NAME] [--previous VERSION_DIR]\n"
         "    [--archive GLOB]... [--store GLOB]... [--plugin GLOB]... [--sign GLOB]...\n"
         "    [--sign-key PRIVATE.pem [--channel NAME] [--expires 30d]] [--loading FILE]\n"
         "GLOB and FILE name paths below BUILD_DIR; a GLOB without '/' matches file names\n"
         "at any depth, '*' stays within a folder, '**' crosses folders.",
         runPublish},
        {"sign", "sign programs and libraries (replacing an earlier signature)",
         "--key PRIVATE.pem [--as NAME] FILE...", runSign},
        {"verify", "check code signatures; exit 0 only when every file verifies",
         "[--key PUBLIC.pem] [--as NAME] FILE...\n"
         "    or [--key PUBLIC.pem] [--channel NAME] [--manifest s3ver.dat] CHANNEL_DIR",
         runVerify},
        {"record", "show the header and the XML of a local version record", "FILE", runRecord},
        {"update", "bring a folder up to a version on a content server, headless",
         "--root DIR --server HOST[:PORT]/PATH [--manifest NAME] [--variants] "
         "[--key PUBLIC.pem] [--signed-metadata] [--verbose]\n"
         "Exit status: 0 done, 1 failed, 3 channel metadata without a valid signature,\n"
         "4 older than metadata accepted before, 5 expired (see --signed-metadata).",
         runUpdate},
    };
    return commands;
}

int fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "vela %s: %s\n", command, message.c_str());
    return 1;
}
