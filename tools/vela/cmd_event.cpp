/*
 * Builds the uploader's settings from the deployment, lets --endpoint replace the address, runs a
 * single upload to its end and turns the outcome into an exit status and one line of output.
 */
#include <cstdio>

#include "base/deployment_settings.h"
#include "net/events/tally_log_thread.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

// Posts one usage event exactly as the launcher does and waits for its run,
// so operators can check an analytics deployment end to end.
int runEvent(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments, {{"endpoint", true}})) {
        return usageError("event", args.error());
    }
    const std::vector<std::string>& positional = args.positional();
    if (positional.empty() || positional.size() > 2) {
        return usageError("event", "expects ID [VALUE]");
    }
    TallySettings settings = TallySettings::fromDeployment(loadDeploymentSettings());
    settings.endpoint = args.value("endpoint", settings.endpoint);
    CTallyLogThread uploader(settings);
    // An omitted VALUE is passed as an empty string.
    uploader.setCurrentEvent(positional[0], positional.size() > 1 ? positional[1] : "");
    // get() blocks until the run has ended, so outcome is final here.
    UploadOutcome outcome = uploader.start().get();
    switch (outcome.status) {
        // Completed means that an HTTP answer came, whatever its code: a 503 still returns 0.
        case UploadOutcome::Status::kCompleted:
            std::printf("sent cus_%s: HTTP %ld\n", positional[0].c_str(), outcome.responseCode);
            return 0;
        case UploadOutcome::Status::kTransferFailed:
            return fail("event", "upload failed: " + outcome.reason + " (curl code " +
                                     std::to_string(outcome.curlCode) + ")");
        // Leaves the switch for the failure return at the end.
        case UploadOutcome::Status::kNotSent:
            break;
    }
    return fail("event", "the event could not be built");
}
