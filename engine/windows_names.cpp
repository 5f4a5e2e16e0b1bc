#include "engine/windows_names.h"

#include <cctype>

namespace {

constexpr std::string_view kNoNameHolds = "<>\"|?*";
constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
constexpr std::string_view kNumberedDevices[] = {"com", "lpt"};
// Windows also takes the superscripts ¹ ² ³ (here in UTF-8) for device numbers.
constexpr std::string_view kDeviceNumbers[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
constexpr size_t kShortBaseLength = 8;
constexpr size_t kShortExtensionLength = 3;

bool sameLetters(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Windows looks only at the part before the first dot, blanks at its end
// dropped: "nul", "NUL.txt" and "con .log" are all devices.
bool isDeviceName(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    for (std::string_view device : kDevices) {
        if (sameLetters(stem, device)) {
            return true;
        }
    }
    for (std::string_view device : kNumberedDevices) {
        if (stem.size() > device.size() && sameLetters(stem.substr(0, device.size()), device)) {
            for (std::string_view number : kDeviceNumbers) {
                if (stem.substr(device.size()) == number) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Short names have at most eight characters, a '~' among them, then at most
// a dot and three more. Which long name one stands for depends on what else
// the folder held when it was made, so a name of that form may open
// another file on one machine and not on the next.
bool hasShortNameForm(std::string_view component) {
    const size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    return !base.empty() && base.size() <= kShortBaseLength &&
           base.find('~') != std::string_view::npos && extension.size() <= kShortExtensionLength &&
           extension.find('.') == std::string_view::npos;
}

const char* componentFault(std::string_view component) {
    if (component.find(':') != std::string_view::npos) {
        return "names a data stream";
    }
    for (unsigned char c : component) {
        if (c < ' ' || kNoNameHolds.find(static_cast<char>(c)) != std::string_view::npos) {
            return "holds a character Windows allows in no name";
        }
    }
    if (windowsResolvedComponent(component) != component) {
        return "ends with a dot or a blank, which Windows drops";
    }
    if (isDeviceName(component)) {
        return "names a device";
    }
    if (hasShortNameForm(component)) {
        return "has the form of a short name, which Windows may take for another file";
    }
    return nullptr;
}

}  // namespace

const char* windowsNameFault(std::string_view path) {
    size_t componentStart = 0;
    for (size_t at = 0; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/' && path[at] != '\\') {
            continue;
        }
        const std::string_view component = path.substr(componentStart, at - componentStart);
        if (const char* fault = component.empty() ? nullptr : componentFault(component)) {
            return fault;
        }
        componentStart = at + 1;
    }
    return nullptr;
}

std::string_view windowsResolvedComponent(std::string_view component) {
    if (component == "." || component == "..") {
        return component;
    }
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) {
        component.remove_suffix(1);
    }
    return component;
}
