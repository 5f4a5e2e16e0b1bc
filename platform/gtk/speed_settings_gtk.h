/*
 * Declares the GTK entry point that runs on a SpeedSettingsForm.
 */
#pragma once

#include "platform/control_windows.h"

namespace platform {

bool runGtkSpeedSettings(SpeedSettingsForm& form);

}  // namespace platform
