#include "launcher/web/game_client_start.h"

#include <vector>

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/command_line.h"
#include "platform/process.h"

bool startGameClient(const std::string& commandLine, const std::string& publisherKeyPath) {
    const std::vector<std::string> arguments = platform::resolveCommandLine(commandLine);
    if (arguments.empty()) {
        return false;
    }
    if (!platform::verifyCodeSignature(arguments[0], platform::code_role::kClient,
                                       publisherKeyPath)) {
        logError(MAIN, "Program %s not started: no valid signature", arguments[0].c_str());
        return false;
    }
    return platform::startDetached(arguments, platform::StartMode::kNewConsole);
}
