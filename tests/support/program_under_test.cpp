/*
 * Maps Linux build paths and commands to their Windows counterparts when VELA_WINDOWS_BUILD names
 * a folder, and passes them through unchanged otherwise.
 */
#include "tests/support/program_under_test.h"

#include <cstdlib>
#include <filesystem>

namespace {

const char* windowsBuild() {
    const char* folder = std::getenv("VELA_WINDOWS_BUILD");
    // An empty variable counts as unset.
    return folder && *folder ? folder : nullptr;
}

}  // namespace

bool testingWindowsBuild() {
    return windowsBuild() != nullptr;
}

std::string programFile(const std::string& linuxProgram) {
    if (!windowsBuild()) {
        return linuxProgram;
    }
    const std::filesystem::path linux(linuxProgram);
    std::string name = linux.filename().string();
    if (linux.extension() != ".exe") {
        name += ".exe";
    }
    // Only the last folder of the Linux path is kept: build/app/tool becomes app/tool.exe under
    // the Windows build.
    return (std::filesystem::path(windowsBuild()) / linux.parent_path().filename() / name).string();
}

std::string pluginFile(const std::string& linuxPlugin) {
    if (!windowsBuild()) {
        return linuxPlugin;
    }
    // Only the last extension is replaced: libdemo.so becomes libdemo.dll.
    const std::string name = std::filesystem::path(linuxPlugin).stem().string() + ".dll";
    return (std::filesystem::path(windowsBuild()) / "tests" / "plugins" / name).string();
}

std::vector<std::string> programCommand(const std::string& file) {
    if (!windowsBuild()) {
        return {file};
    }
    return {VELA_WINE_RUNNER, file};
}

std::string withLinuxLineEnds(std::string text) {
    if (!testingWindowsBuild()) {
        return text;
    }
    // Removes one CR per line end; a CR without a following LF stays.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}
