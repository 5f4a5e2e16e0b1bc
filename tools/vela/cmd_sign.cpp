#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/code_signing.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "sign";

}  // namespace

// Each file is signed as the program it is: its own file name, or the name
// given with --as (a replacement updater built under another name).
int runSign(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments, {{"key", true}, {"as", true}})) {
        return usageError(kName, args.error());
    }
    if (!args.has("key") || args.positional().empty()) {
        return usageError(kName, "needs --key PRIVATE.pem and at least one FILE");
    }
    int status = 0;
    for (const std::string& file : args.positional()) {
        const std::string role = args.value("as", fileNamePart(file));
        std::string error;
        if (platform::signFile(file, role, args.value("key"), error)) {
            std::printf("%s: signed as %s\n", file.c_str(), role.c_str());
        } else {
            status = fail(kName, error);
        }
    }
    return status;
}
