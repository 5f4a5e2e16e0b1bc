#pragma once

#include <string>
#include <vector>

// The files of a build folder as paths relative to it, with "/" separators,
// sorted by their bytes so that every run lists them alike. Folders are
// walked, links to files count as the files they name; anything else that
// is not a regular file (a socket, a broken link) makes the listing fail
// with a reason in `error`, as does an unreadable folder.
bool listBuildFiles(const std::string& buildFolder, std::vector<std::string>& relativePaths,
                    std::string& error);
