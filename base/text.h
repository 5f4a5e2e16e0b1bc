#pragma once

#include <cstdint>
#include <string>
#include <vector>

// printf-style text, cut to 1023 characters like every fixed log buffer.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every piece between separators, empty ones between adjacent separators
// included; the rest after the last separator only when it is not empty.
std::vector<std::string> splitText(const std::string& text, const std::string& separator);

// When the separator occurs: head = text before it, text = the rest after it,
// true. Otherwise false and nothing changes.
bool splitFirst(std::string& text, const std::string& separator, std::string& head);

// Removes leading and trailing ' ' (not tabs) in place.
void trimSpaces(std::string& text);

bool equalsNoCase(const std::string& a, const std::string& b);
void toLowerInPlace(std::string& text);

// Optional '-', then hexadecimal digits into 32 bits; any other character
// makes the whole result 0.
int32_t parseHex(const std::string& text);
