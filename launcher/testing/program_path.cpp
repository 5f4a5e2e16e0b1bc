/*
 * Looks a program up by walking the folders of PATH in order; the first one with an executable
 * entry of that name wins.
 */
#include "launcher/testing/program_path.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

std::string programPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // /usr/bin stands in only when PATH is unset; a PATH that is set but empty gives no folder to
    // search.
    std::istringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

bool installed(const char* program) {
    return !programPath(program).empty();
}
