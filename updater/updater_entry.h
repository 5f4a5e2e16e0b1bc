#pragma once

#include <string>

#include "platform/desktop.h"
#include "updater/updater_window.h"

// The updater's entry on the desktop the program picked: the single-instance
// guard, logging into updaterFolder, the window and the configuration
// worker, then the loop until the window has gone. Settings come from
// "settings.ini" in updaterFolder. Returns the exit code.
int runUpdater(platform::Desktop& desktop, UpdaterWindow::Road road,
               const std::string& updaterFolder, const std::string& startParam);

// The parameter string: the arguments after the program name, joined by
// single blanks (the platform passes one string; a shell may have split it).
std::string parameterString(int argc, const char* const* argv);
