#pragma once

#include <string>

// The launcher's command line: items separated by ';', each split at '#'.
// An item "loginurl#URL" (name in any letter case) sets loginUrl to URL; a
// later one wins; anything else is ignored.
void applyLauncherCommandLine(const std::string& commandLine, std::string& loginUrl);
