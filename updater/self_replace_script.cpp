#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "platform/process.h"
#include "updater/self_replace_move.h"
#include "updater/update_script.h"
#include "updater/updater_constants.h"

// Windows cannot replace the file of a running program, so a script waits
// for this process to end and then moves the new file in place.
namespace {

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

bool moveInDeliveredUpdater(const std::string& delivered, const std::string& updaterFolder) {
    const std::string own = updaterFolder + kOwnProgramName;
    const std::string script = updaterFolder + kUpdateScriptName;
    {
        std::unique_ptr<FILE, FileClose> file(platform::openFile(script, "wb"));
        if (file) {
            const std::string text = platform::commandScriptBytes(
                buildUpdateScript(platform::nativePath(own), platform::nativePath(delivered),
                                  platform::nativePath(script)));
            std::fwrite(text.data(), 1, text.size(), file.get());
        }
    }
    // The script's path is quoted when it holds blanks, so a folder such as
    // "Program Files" starts the script and not a program named "Program".
    return platform::startDetached({platform::nativePath(script)}, platform::StartMode::kHidden);
}
