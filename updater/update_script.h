#pragma once

#include <string>

// The command script "update.bat" that puts a checked delivered updater in
// place on a system that cannot replace a running program's file: it retries
// the delete once a second until the old updater has ended, renames the
// checked file (checkedName, a bare ASCII name in the script's own folder)
// to the updater's name and deletes itself. Lines end with CR LF but the last.
std::string buildUpdateScript(const std::string& checkedName);
