/*
 * Chooses a display name for the running system. GetSystemName gathers the facts from the platform
 * layer and systemName decides on them, so the decision can also be run on made-up facts. A
 * Windows version, when there is one, settles the name by itself, even if it is not recognised;
 * only without one is the os-release file read. Both ways end in the same fallback text.
 */
#include "net/events/system_name.h"

#include "base/text.h"
#include "base/vfile.h"

namespace {

const char kUnknownSystem[] = "Unknown System";

// os-release values follow shell quoting: "..." with backslash escapes,
// '...' taken literally, or a bare word.
std::string shellUnquoted(const std::string& value) {
    // Only a matching pair of quotes is removed. A lone quote character, or a value that opens
    // with one kind and ends with another, is returned unchanged.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front()) {
        return value;
    }
    std::string inner = value.substr(1, value.size() - 2);
    if (value.front() == '\'') {
        return inner;
    }
    std::string text;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            ++i;
        }
        text.push_back(inner[i]);
    }
    return text;
}

std::string serverOrWorkstationName(const platform::WindowsVersion& version,
                                    const char* workstation, const char* server) {
    return version.productType == platform::kProductWorkstation ? workstation : server;
}

std::string windows52Name(const platform::WindowsVersion& version) {
    // Version 5.2 is shared by XP x64 and Server 2003, so both the product type and the processor
    // are needed. A 5.2 workstation on another processor gets a Server 2003 name.
    if (version.productType == platform::kProductWorkstation &&
        version.processorArchitecture == platform::kProcessorAmd64) {
        return "Microsoft Windows XP Professional x64 Edition";
    }
    return version.serverR2 ? "Microsoft Windows Server 2003 R2" : "Microsoft Windows Server 2003";
}

}  // namespace

std::string GetSystemName() {
    return systemName(platform::windowsVersion(), platform::osReleasePath());
}

std::string systemName(const std::optional<platform::WindowsVersion>& windows,
                       const std::string& osReleasePath) {
    if (windows) {
        return windowsVersionName(*windows);
    }
    std::string name = prettyNameFromOsRelease(osReleasePath);
    return name.empty() ? kUnknownSystem : name;
}

std::string windowsVersionName(const platform::WindowsVersion& version) {
    const uint32_t major = version.major;
    const uint32_t minor = version.minor;
    if (major == 10 && minor == 0) {
        // Windows 10 and 11 both report 10.0 and differ only by build. The mask drops flag bits
        // above the low 16: 0xF0004A65 becomes 0x4A65, which is 19045 and so Windows 10.
        return (version.build & 0xFFFF) < 22000 ? "Microsoft Windows 10" : "Microsoft Windows 11";
    }
    if (major == 6 && minor == 3) {
        return "Microsoft Windows 8.1";
    }
    if (major == 6 && minor == 2) {
        return serverOrWorkstationName(version, "Microsoft Windows 8",
                                       "Microsoft Windows Server 2012");
    }
    if (major == 6 && minor == 1) {
        return serverOrWorkstationName(version, "Microsoft Windows 7",
                                       "Microsoft Windows Server 2008 R2");
    }
    if (major == 6 && minor == 0) {
        return serverOrWorkstationName(version, "Microsoft Windows Vista",
                                       "Microsoft Windows Server 2008");
    }
    if (major == 5 && minor == 2) {
        return windows52Name(version);
    }
    if (major == 5 && minor == 1) {
        return "Microsoft Windows XP";
    }
    if (major == 5 && minor == 0) {
        return "Microsoft Windows 2000";
    }
    if (major == 4 && minor == 90) {
        return "Microsoft Windows Me";
    }
    if (major == 4 && minor == 10) {
        return "Microsoft Windows 98";
    }
    if (major == 4 && minor == 0) {
        // 4.0 was used by both product lines, so only the platform id can tell NT 4.0 from Windows
        // 95.
        return version.platformId == platform::kPlatformNt ? "Microsoft Windows NT 4.0"
                                                           : "Microsoft Windows 95";
    }
    return kUnknownSystem;
}

std::string prettyNameFromOsRelease(const std::string& path) {
    VFile file;
    if (path.empty() || !file.open(path, VFile::kRead)) {
        return {};
    }
    RefPtr<MemStream> contents = file.readAll();
    if (!contents) {
        return {};
    }
    const std::string kKey = "PRETTY_NAME=";
    // The length is given explicitly, so the copy does not depend on a terminating zero.
    std::string text(contents->data(), contents->size());
    for (const std::string& line : splitText(text, "\n")) {
        // The key must start the line, which rules out a commented "#PRETTY_NAME=". The first
        // match wins, even if its value is empty.
        if (line.compare(0, kKey.size(), kKey) == 0) {
            return shellUnquoted(line.substr(kKey.size()));
        }
    }
    return {};
}
