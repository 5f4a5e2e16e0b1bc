/*
 * Finds the user's configuration folder from the argument or the environment; without a usable
 * HOME the answer is "./.config", relative to the working folder.
 */
#include "platform/posix/config_folder.h"

#include <cstdlib>

namespace platform {

std::string userConfigFolder(const std::string& configRoot) {
    if (!configRoot.empty()) {
        return configRoot;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config";
}

}  // namespace platform
