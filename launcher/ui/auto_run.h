#pragma once

#include <string>

#include "platform/autostart.h"
#include "platform/settings_store.h"

// Whether the launcher starts at the person's next logon: the desktop's
// autostart entry "VelaInstaller" for the program, and the number "AutoRun"
// (1 or 0) among the launcher's own settings.
class AutoRun {
  public:
    static constexpr char kEntryName[] = "VelaInstaller";
    static constexpr char kSettingName[] = "AutoRun";

    AutoRun(platform::Autostart& autostart, platform::SettingsStore& settings,
            std::string displayName, std::string programPath);

    // Failures are silent: when the entry cannot be written or removed,
    // "AutoRun" is left as it was.
    void set(bool on);
    // "AutoRun" holds exactly 1.
    bool stored() const;

  private:
    platform::Autostart& autostart_;
    platform::SettingsStore& settings_;
    std::string displayName_;
    std::string programPath_;
};
