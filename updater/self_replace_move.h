#pragma once

#include <string>

// How this system puts the checked delivered updater in place of the running
// one: self_replace_rename.cpp where a running program's file can be
// replaced, self_replace_script.cpp on Windows. Only the file at checkedFile
// moves, whatever stands under the delivered name by then. False when that
// failed, and then checkedFile is still there.
bool moveInDeliveredUpdater(const std::string& checkedFile, const std::string& updaterFolder);
