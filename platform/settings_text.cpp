/*
 * Converts one key's values to lines of text and back. settingsText escapes names and texts, so a
 * blank or line end inside them cannot pass for a separator. parseSettingsText cuts the text at
 * line ends and gives each line to readLine, which stores a value only once its whole line has
 * been understood.
 */
#include "platform/settings_text.h"

#include <cstdio>
#include <sstream>

namespace platform {

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    // Unsigned, because a signed char would put bytes from 0x80 up below '!' and escape them too.
    // A blank becomes "%20".
    for (const unsigned char c : text) {
        if (c < '!' || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool unescaped(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it, while
        // "%41" passes.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool readNumber(const std::string& text, uint32_t& value) {
    // Ten digits are the length of 4294967295, and the cap keeps the 64-bit sum from overflowing.
    // 4294967296 also has ten digits and falls to the range check below.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > UINT32_MAX) {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// "KIND NAME VALUE", the name and a text escaped.
void readLine(const std::string& line, SettingsValues& values) {
    const size_t kindEnd = line.find(' ');
    // A missing first blank is carried on as npos, so one test covers both separators. "text a" is
    // dropped, while "text a " holds an empty text.
    const size_t nameEnd = kindEnd == std::string::npos ? kindEnd : line.find(' ', kindEnd + 1);
    if (nameEnd == std::string::npos) {
        return;
    }
    const std::string kind = line.substr(0, kindEnd);
    const std::string value = line.substr(nameEnd + 1);
    std::string name;
    if (!unescaped(line.substr(kindEnd + 1, nameEnd - kindEnd - 1), name)) {
        return;
    }
    std::string text;
    uint32_t number = 0;
    // A later line of the same kind and name replaces the earlier value.
    if (kind == "text" && unescaped(value, text)) {
        values.texts[name] = text;
    } else if (kind == "number" && readNumber(value, number)) {
        values.numbers[name] = number;
    }
}

}  // namespace

SettingsValues parseSettingsText(const std::string& text) {
    SettingsValues values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        readLine(line, values);
    }
    return values;
}

std::string settingsText(const SettingsValues& values) {
    std::string text;
    for (const auto& [name, value] : values.texts) {
        text += "text " + escaped(name) + " " + escaped(value) + "\n";
    }
    for (const auto& [name, value] : values.numbers) {
        text += "number " + escaped(name) + " " + std::to_string(value) + "\n";
    }
    return text;
}

}  // namespace platform
