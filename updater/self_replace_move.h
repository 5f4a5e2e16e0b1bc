#pragma once

#include <string>

// How this system puts the trusted delivered updater in place of the running
// one: self_replace_rename.cpp where a running program's file can be
// replaced, self_replace_script.cpp on Windows. False when that failed.
bool moveInDeliveredUpdater(const std::string& delivered, const std::string& updaterFolder);
