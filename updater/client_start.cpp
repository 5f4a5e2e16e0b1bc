#include "updater/client_start.h"

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "updater/manifest_pin.h"
#include "updater/updater_constants.h"

std::string clientCommandLine(const std::string& startParam) {
    return startParam.empty() ? kClientProgramName
                              : std::string(kClientProgramName) + " " + startParam;
}

bool startSignedProgram(const std::string& commandLine, const std::string& role,
                        const std::string& publisherKey,
                        const std::vector<FileItem>* signedManifest) {
    const std::vector<std::string> arguments = platform::resolveCommandLine(commandLine);
    if (arguments.empty()) {
        return false;
    }
    if (!platform::verifyCodeSignature(arguments[0], role, publisherKey)) {
        logError(MAIN, "Program %s not started: no valid signature", arguments[0].c_str());
        return false;
    }
    if (signedManifest && !matchesManifestItem(arguments[0], *signedManifest)) {
        logError(MAIN, "Program %s not started: not the file the signed manifest lists",
                 arguments[0].c_str());
        return false;
    }
    return platform::startDetached(arguments, platform::StartMode::kNewConsole);
}
