#include <cstdio>
#include <string>
#include <vector>

#include "platform/code_signing.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "sign";

}  // namespace

int runSign(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments, {{"key", true}})) {
        return usageError(kName, args.error());
    }
    if (!args.has("key") || args.positional().empty()) {
        return usageError(kName, "needs --key PRIVATE.pem and at least one FILE");
    }
    int status = 0;
    for (const std::string& file : args.positional()) {
        std::string error;
        if (platform::signFile(file, args.value("key"), error)) {
            std::printf("%s: signed\n", file.c_str());
        } else {
            status = fail(kName, error);
        }
    }
    return status;
}
