/*
 * Turns start at login on and off by writing or removing a desktop entry in the autostart folder
 * under the user's configuration folder.
 */
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/autostart.h"
#include "platform/posix/config_folder.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/whole_file.h"

namespace platform {

namespace {

class XdgAutostart : public Autostart {
  public:
    XdgAutostart(std::string folder, const std::string& entryName)
        : folder_(std::move(folder)), path_(folder_ + "/" + entryName + ".desktop") {}

    bool enable(const std::string& displayName, const std::string& programPath) override {
        // Empty when the name or path cannot be put in an entry; enable() then fails without
        // touching an existing file.
        const std::optional<std::string> entry = autostartDesktopEntry(displayName, programPath);
        // A session that starts while we write finds the old entry or the
        // new one, never half of one.
        return entry && writeWholeFileAtomically(path_, *entry);
    }

    // An entry that is already gone counts as disabled.
    bool disable() override { return std::remove(path_.c_str()) == 0 || errno == ENOENT; }

  private:
    // Must stay declared before path_, whose initialiser reads it after the folder parameter has
    // been moved from.
    std::string folder_;
    std::string path_;
};

}  // namespace

std::unique_ptr<Autostart> openAutostart(const std::string& entryName,
                                         const std::string& configRoot) {
    return std::make_unique<XdgAutostart>(userConfigFolder(configRoot) + "/autostart", entryName);
}

}  // namespace platform
