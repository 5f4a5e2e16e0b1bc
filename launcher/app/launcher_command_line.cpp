#include "launcher/app/launcher_command_line.h"

#include "base/text.h"

void applyLauncherCommandLine(const std::string& commandLine, std::string& loginUrl) {
    for (const std::string& item : splitText(commandLine, ";")) {
        const std::vector<std::string> parts = splitText(item, "#");
        if (parts.size() >= 2 && equalsNoCase(parts[0], "loginurl")) {
            loginUrl = parts[1];
        }
    }
}
