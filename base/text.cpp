/*
 * Small string helpers that keep no state between calls. Splitting is layered: splitText hands a
 * private copy of its input to splitFirst again and again, and each success shortens that copy,
 * which is what ends the loop. The other helpers work on their own arguments alone.
 */
#include "base/text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

std::string formatString(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // The result is the length before cutting, so only its sign matters here; the buffer is
    // already cut and terminated.
    int written = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

std::vector<std::string> splitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::string rest = text;
    std::string head;
    while (splitFirst(rest, separator, head)) {
        pieces.push_back(head);
    }
    if (!rest.empty()) {
        pieces.push_back(rest);
    }
    return pieces;
}

bool splitFirst(std::string& text, const std::string& separator, std::string& head) {
    // An empty separator would be found at 0 and erase nothing, so splitText would never end.
    if (separator.empty()) {
        return false;
    }
    size_t at = text.find(separator);
    if (at == std::string::npos) {
        return false;
    }
    head = text.substr(0, at);
    text.erase(0, at + separator.size());
    return true;
}

void trimSpaces(std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // toupper does not accept a negative char, hence the cast.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

void toLowerInPlace(std::string& text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
}

int32_t parseHex(const std::string& text) {
    size_t i = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        i = 1;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        int digit;
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return 0;
        }
        // "1f40" runs through 1, 31, 500 and 8000. Past eight digits the leading ones are shifted
        // out.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    // The subtraction is unsigned so that it cannot overflow: "-10" gives 0 - 16, read back as
    // -16.
    return negative ? static_cast<int32_t>(0u - value) : static_cast<int32_t>(value);
}
