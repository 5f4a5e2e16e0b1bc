/*
 * Implements `vela verify`, which checks signatures and turns the outcome into an exit status.
 * runVerify settles the key once, then sends each path to verifyChannel if it is a folder and to
 * verifyFile otherwise. Successes go to standard output, failures through fail to standard error.
 */
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/deployment_settings.h"
#include "base/paths.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "tools/publish/channel_signing.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "verify";

// A program or library, expected in the role of its own file name unless
// another is given.
int verifyFile(const std::string& file, const Args& args, const std::string& key) {
    // Without --as, bin/plugin.so is expected to be signed as plugin.so.
    const std::string role = args.value("as", fileNamePart(file));
    if (platform::verifyCodeSignature(file, role, key)) {
        std::printf("%s: valid signature as %s\n", file.c_str(), role.c_str());
        return 0;
    }
    return fail(kName, file + ": no valid signature as " + role + " by " + key);
}

int verifyChannel(const std::string& folder, const Args& args, const std::string& key) {
    std::vector<std::string> report;
    const bool valid = verifyChannelFolder(folder, args.value("channel", channelNameOf(folder)),
                                           args.value("manifest", "s3ver.dat"), key,
                                           static_cast<int64_t>(std::time(nullptr)), report);
    // The report is printed whether or not the channel is valid, so its details precede the
    // failure line.
    for (const std::string& line : report) {
        std::printf("%s\n", line.c_str());
    }
    return valid ? 0 : fail(kName, folder + ": the channel's signatures do not hold");
}

}  // namespace

int runVerify(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments,
                    {{"key", true}, {"as", true}, {"channel", true}, {"manifest", true}})) {
        return usageError(kName, args.error());
    }
    if (args.positional().empty()) {
        return usageError(kName, "needs at least one FILE or CHANNEL_DIR");
    }
    // The settings are loaded even when --key is given, because the default is evaluated first.
    const std::string key = args.value("key", loadDeploymentSettings().publisherKey);
    if (key.empty()) {
        return fail(kName, "no publisher key: give --key PUBLIC.pem or set publisher_key");
    }
    int status = 0;
    for (const std::string& path : args.positional()) {
        const int one = platform::isDirectory(path) ? verifyChannel(path, args, key)
                                                    : verifyFile(path, args, key);
        // Keeps the first failure but goes on checking: results 0, 1, 0 give 1.
        status = status != 0 ? status : one;
    }
    return status;
}
