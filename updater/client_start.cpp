/*
 * Builds the client's command line and starts programs through the platform's signature check.
 * startSignedProgram adds the manifest comparison as a callback and reduces the detailed outcome
 * to a bool, logging the two kinds of refusal.
 */
#include "updater/client_start.h"

#include "base/log.h"
#include "platform/signed_start.h"
#include "updater/manifest_pin.h"
#include "updater/updater_constants.h"

std::string clientCommandLine(const std::string& startParam) {
    return startParam.empty() ? kClientProgramName
                              : std::string(kClientProgramName) + " " + startParam;
}

bool startSignedProgram(const std::string& commandLine, const std::string& role,
                        const std::string& publisherKey,
                        const std::vector<FileItem>* signedManifest) {
    using Outcome = platform::SignedStart::Outcome;
    // Without a manifest the callback accepts whatever program it is given, which leaves the
    // signature as the condition.
    const platform::SignedStart start = platform::startSignedProgram(
        commandLine, role, publisherKey, [signedManifest](const std::string& program) {
            return !signedManifest || matchesManifestItem(program, *signedManifest);
        });
    // Other failures return false without a log line from here.
    if (start.outcome == Outcome::kNoSignature) {
        logError(MAIN, "Program %s not started: no valid signature", start.program.c_str());
    } else if (start.outcome == Outcome::kNotAccepted) {
        logError(MAIN, "Program %s not started: not the file the signed manifest lists",
                 start.program.c_str());
    }
    return start.outcome == Outcome::kStarted;
}
