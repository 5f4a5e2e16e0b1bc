/*
 * Builds a 7-Zip command line, runs it to its end or until stopped, and turns the outcome into
 * success or failure.
 */
#include "engine/archive_extraction.h"

#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "platform/process.h"

namespace {

// 7-Zip's own scale: 0 success, 1 warning (some files were skipped), 2 and
// above fatal or usage errors.
constexpr int kLastNonFatalStatus = 1;

}  // namespace

bool extractArchive(const std::string& extractor, const std::string& archive,
                    const std::string& password, const std::string& outputFolder,
                    const StopFlag& stop) {
    std::vector<std::string> arguments = {extractor, "x", archive};
    if (!password.empty()) {
        arguments.push_back("-p" + password);
    }
    // Each switch is joined to its value as one argument, so blanks in a path need no quotes.
    arguments.push_back("-aoa");
    arguments.push_back("-o" + outputFolder);
    platform::ProcessOutcome outcome = platform::runAndWait(arguments, stop);
    // Tested first, so that a requested stop is not logged as a killed process.
    if (outcome.stopped) {
        return false;
    }
    if (!outcome.started) {
        log(MAIN, ERR, "extract7z error:%d", outcome.startError);
        return false;
    }
    if (!outcome.exited || outcome.exitStatus > kLastNonFatalStatus) {
        log(MAIN, ERR, "extract7z exit status:%d", outcome.exited ? outcome.exitStatus : -1);
        return false;
    }
    return true;
}

std::string defaultExtractorPath() {
    // Joined without a separator, so programFolder() has to end in one.
    return programFolder() + "7-zip/7z.exe";
}
