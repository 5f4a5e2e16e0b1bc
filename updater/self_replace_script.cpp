#include <cstdio>
#include <memory>

#include "base/log.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "updater/self_replace_move.h"
#include "updater/update_script.h"
#include "updater/updater_constants.h"

// Windows cannot replace the file of a running program, so a script waits
// for this process to end and then moves the checked file in place.
namespace {

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

bool writeScript(const std::string& script, const std::string& text) {
    std::unique_ptr<FILE, FileClose> file(platform::openFile(script, "wb"));
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
        return false;
    }
    return std::fclose(file.release()) == 0;
}

}  // namespace

bool moveInDeliveredUpdater(const std::string& checkedFile, const std::string& updaterFolder) {
    const std::string script = updaterFolder + kUpdateScriptName;
    // A script written only in part would delete the running updater and
    // rename nothing in its place, so none is left behind.
    if (!writeScript(script, buildUpdateScript(fileNamePart(checkedFile)))) {
        logError(MAIN, "Write %s err", script.c_str());
        platform::removeEntry(script);
        return false;
    }
    // The script's path is quoted when it holds blanks, so a folder such as
    // "Program Files" starts the script and not a program named "Program".
    if (!platform::startDetached({platform::nativePath(script)}, platform::StartMode::kHidden)) {
        logError(MAIN, "Start %s err", script.c_str());
        platform::removeEntry(script);
        return false;
    }
    return true;
}
