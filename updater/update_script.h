#pragma once

#include <string>

// The command script that puts a delivered updater in place on a system that
// cannot replace a running program's file: it retries the delete once a
// second until the old updater has ended, renames the new file to the
// updater's name and deletes itself. Lines end with CR LF but the last.
std::string buildUpdateScript(const std::string& ownFile, const std::string& newFile,
                              const std::string& scriptFile);
