#pragma once

#include <map>
#include <string>

// Param.ini beside the launcher lets a deployment point the login page
// elsewhere without a new build. Its text is entries split at ",", each a key
// and a value split at "&"; nothing is trimmed, so blanks and line breaks stay
// part of what they stand in.

// Key to value; an entry without "&" is skipped, parts after the second are
// dropped, and a later entry replaces an earlier one of the same key.
std::map<std::string, std::string> parseLauncherParams(const std::string& text);

// The "LauncherUrl" of folder/Param.ini, or empty when the file or the key is
// missing. The file's text is logged when it opens.
std::string launcherUrlFromParamFile(const std::string& folder);
