#pragma once

#include <string>

// Selects files of a build by their relative path ("/" separators):
//   "*" any run of characters within one path component,
//   "**" any run of characters across components ("plugins/**"),
//   "?" any one character but "/".
// A pattern without "/" looks at the file name alone, at any depth, so
// "*.dll" selects every library wherever it lies. Letter case matters, as it
// does for the files themselves.
bool matchesGlob(const std::string& pattern, const std::string& relativePath);
