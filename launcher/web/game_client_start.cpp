/*
 * Passes the command line to the platform's signed start under the client role and reduces the
 * outcome to a bool. Only a missing signature is logged here; other failures just return false.
 */
#include "launcher/web/game_client_start.h"

#include "base/log.h"
#include "platform/code_signature.h"
#include "platform/signed_start.h"

bool startGameClient(const std::string& commandLine, const std::string& publisherKeyPath) {
    const platform::SignedStart start =
        platform::startSignedProgram(commandLine, platform::code_role::kClient, publisherKeyPath);
    if (start.outcome == platform::SignedStart::Outcome::kNoSignature) {
        logError(MAIN, "Program %s not started: no valid signature", start.program.c_str());
    }
    return start.outcome == platform::SignedStart::Outcome::kStarted;
}
