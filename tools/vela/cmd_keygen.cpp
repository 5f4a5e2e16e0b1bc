/*
 * Creates a signing key pair and writes it to the two paths given, the private key's first.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/code_signing.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "keygen";

}  // namespace

int runKeygen(const std::vector<std::string>& arguments) {
    Args args;
    // With no options declared, a mistyped "--force" is an error and can't become a file name.
    if (!args.parse(arguments, {})) {
        return usageError(kName, args.error());
    }
    if (args.positional().size() != 2) {
        return usageError(kName, "needs PRIVATE.pem and PUBLIC.pem");
    }
    std::string error;
    if (!platform::generateSigningKeys(args.positional()[0], args.positional()[1], error)) {
        return fail(kName, error);
    }
    std::printf("private key: %s (keep it secret)\npublic key: %s\n", args.positional()[0].c_str(),
                args.positional()[1].c_str());
    return 0;
}
