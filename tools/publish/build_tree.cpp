/*
 * Walks a build folder recursively and collects its files as sorted relative paths. Filesystem
 * errors arrive through one error code, which ends the loop and is turned into a message after it.
 */
#include "tools/publish/build_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool listBuildFiles(const std::string& buildFolder, std::vector<std::string>& relativePaths,
                    std::string& error) {
    std::error_code failure;
    if (!fs::is_directory(buildFolder, failure)) {
        error = "no build folder " + buildFolder;
        return false;
    }
    const fs::path root(buildFolder);
    fs::recursive_directory_iterator walk(root, failure), end;
    for (; !failure && walk != end; walk.increment(failure)) {
        if (walk->is_directory(failure)) {
            continue;
        }
        // Works on the path's text without following links, so a link is listed under its own
        // name: build/plugins/a.dll below build gives plugins/a.dll.
        std::string relative = walk->path().lexically_relative(root).generic_string();
        if (!walk->is_regular_file(failure)) {
            error = "not a regular file: " + relative;
            return false;
        }
        relativePaths.push_back(relative);
    }
    if (failure) {
        error = "cannot list " + buildFolder + ": " + failure.message();
        return false;
    }
    // Entries already in the list are kept and sorted in with the new ones, so callers normally
    // pass an empty list.
    std::sort(relativePaths.begin(), relativePaths.end());
    return true;
}
