#include "platform/signed_start.h"

#include <vector>

#include "platform/code_signature.h"
#include "platform/command_line.h"
#include "platform/process.h"

namespace platform {

SignedStart startSignedProgram(const std::string& commandLine, const std::string& role,
                               const std::string& publisherKeyPath,
                               const std::function<bool(const std::string& program)>& accept) {
    const std::vector<std::string> arguments = resolveCommandLine(commandLine);
    if (arguments.empty()) {
        return {SignedStart::Outcome::kNoProgram, ""};
    }
    const std::string& program = arguments[0];
    if (!verifyCodeSignature(program, role, publisherKeyPath)) {
        return {SignedStart::Outcome::kNoSignature, program};
    }
    if (accept && !accept(program)) {
        return {SignedStart::Outcome::kNotAccepted, program};
    }
    return {startDetached(arguments, StartMode::kNewConsole) ? SignedStart::Outcome::kStarted
                                                             : SignedStart::Outcome::kCannotStart,
            program};
}

}  // namespace platform
