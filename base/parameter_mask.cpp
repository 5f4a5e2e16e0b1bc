/*
 * Copies a parameter text from left to right, replacing the values of secret keys. Separators and
 * words without '=' pass through unchanged, and each key is judged by itself.
 */
#include "base/parameter_mask.h"

#include <cstring>

#include "base/text.h"

namespace {

// Matched anywhere in the lower-cased key, so entries must be lower case, and "key" also catches
// "apikey".
constexpr const char* kSecretWords[] = {"token", "key", "pass", "pwd", "sign", "session", "ticket"};
constexpr char kMask[] = "***";

bool isSeparator(char c) {
    return c == ',' || c == ';' || c == '&' || c == ' ' || c == '\t';
}

bool carriesSecret(std::string key) {
    toLowerInPlace(key);
    for (const char* word : kSecretWords) {
        if (key.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Where the value that starts at `at` ends.
size_t valueEnd(const std::string& text, size_t at) {
    if (at < text.size() && text[at] == '"') {
        const size_t quote = text.find('"', at + 1);
        return quote == std::string::npos ? text.size() : quote + 1;
    }
    // Only a separator ends an unquoted value, so in "token=a=b c=d" the value is "a=b" and all of
    // it is masked.
    while (at < text.size() && !isSeparator(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace

std::string maskSecretParameters(const std::string& parameters) {
    std::string masked;
    size_t at = 0;
    while (at < parameters.size()) {
        if (isSeparator(parameters[at])) {
            masked.push_back(parameters[at++]);
            continue;
        }
        size_t end = at;
        while (end < parameters.size() && !isSeparator(parameters[end]) && parameters[end] != '=') {
            ++end;
        }
        if (end == parameters.size() || parameters[end] != '=') {
            masked.append(parameters, at, end - at);
            at = end;
            continue;
        }
        // Taken in its original letter case for the output; carriesSecret() lowers its own copy.
        const std::string key = parameters.substr(at, end - at);
        const size_t valueStart = end + 1;
        const size_t stop = valueEnd(parameters, valueStart);
        masked += key + "=";
        masked += carriesSecret(key) ? std::string(kMask)
                                     : parameters.substr(valueStart, stop - valueStart);
        at = stop;
    }
    return masked;
}
