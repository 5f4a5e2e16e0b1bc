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
    // The parameters are passed as the command line has them: a Windows
    // program splits its command line itself, in ways quoting cannot foresee.
    return {startDetachedWithParameters(program, parametersAfterProgram(commandLine),
                                        StartMode::kNewConsole)
                ? SignedStart::Outcome::kStarted
                : SignedStart::Outcome::kCannotStart,
            program};
}

}  // namespace platform
