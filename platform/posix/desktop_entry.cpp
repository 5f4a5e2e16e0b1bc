/*
 * Builds the text of an autostart entry for Linux desktops. The program path passes through two
 * layers: desktopExecValue quotes it as one argument, then escapeValue applies the escapes of
 * string values. Text that fails the UTF-8 check yields nothing instead of a damaged entry.
 */
#include "platform/posix/desktop_entry.h"

#include <cstdint>

namespace platform {

namespace {

bool isUtf8(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<uint8_t>(text[at]);
        // The high bits of the lead byte give the length of the sequence: 0xC3 is 11000011 and
        // starts two bytes. Zero marks a byte that cannot lead, such as the continuation byte
        // 0x80.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        // Also catches a sequence cut off by the end of the text, before the loop below would read
        // past it.
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        for (size_t i = 1; i < length; ++i) {
            if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

// The escapes every string value of the format takes; a reader undoes them
// before it looks at quotes.
std::string escapeValue(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::optional<std::string> desktopExecValue(const std::string& program) {
    if (program.empty() || !isUtf8(program)) {
        return std::nullopt;
    }
    // Always quoted: a quoted argument needs no list of reserved characters,
    // and inside quotes only these four are special. '%' would start a field
    // code.
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    // Must follow the quoting, as a reader undoes the layers in reverse. For /a$b the quoting
    // gives "/a\$b" and this step "/a\\$b"; a backslash in the path ends up as four.
    return escapeValue(quoted);
}

std::optional<std::string> autostartDesktopEntry(const std::string& displayName,
                                                 const std::string& program) {
    const std::optional<std::string> exec = desktopExecValue(program);
    if (!exec || !isUtf8(displayName)) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           escapeValue(displayName) +
           "\n"
           "Exec=" +
           *exec +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace platform
