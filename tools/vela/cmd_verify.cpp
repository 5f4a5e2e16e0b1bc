#include <cstdio>
#include <string>
#include <vector>

#include "base/deployment_settings.h"
#include "platform/code_signature.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "verify";

}  // namespace

int runVerify(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments, {{"key", true}})) {
        return usageError(kName, args.error());
    }
    if (args.positional().empty()) {
        return usageError(kName, "needs at least one FILE");
    }
    const std::string key = args.value("key", loadDeploymentSettings().publisherKey);
    if (key.empty()) {
        return fail(kName, "no publisher key: give --key PUBLIC.pem or set publisher_key");
    }
    int status = 0;
    for (const std::string& file : args.positional()) {
        if (platform::verifyCodeSignature(file, key)) {
            std::printf("%s: valid signature\n", file.c_str());
        } else {
            status = fail(kName, file + ": no valid signature by " + key);
        }
    }
    return status;
}
