/*
 * Changes the autostart entry first and records the number only when that worked. Reading the
 * state back uses the number alone and does not ask the desktop.
 */
#include "launcher/ui/auto_run.h"

AutoRun::AutoRun(platform::Autostart& autostart, platform::SettingsStore& settings,
                 std::string displayName, std::string programPath)
    : autostart_(autostart),
      settings_(settings),
      displayName_(std::move(displayName)),
      programPath_(std::move(programPath)) {}

void AutoRun::set(bool on) {
    const bool entryDone =
        on ? autostart_.enable(displayName_, programPath_) : autostart_.disable();
    if (entryDone) {
        settings_.writeNumber(kSettingName, on ? 1 : 0);
    }
}

bool AutoRun::stored() const {
    // A missing number is not equal to 1, so it counts as off.
    return settings_.readNumber(kSettingName) == 1u;
}
