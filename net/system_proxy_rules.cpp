#include "net/system_proxy_rules.h"

#include <vector>

#include "base/text.h"

namespace {

std::vector<std::string> entriesOf(const std::string& list) {
    std::vector<std::string> entries;
    std::string entry;
    for (char c : list + ";") {
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!entry.empty()) {
                entries.push_back(entry);
            }
            entry.clear();
        } else {
            entry += c;
        }
    }
    return entries;
}

// '*' stands for any run of characters, the rest for itself; both texts in
// lower case.
bool globMatches(const std::string& pattern, const std::string& text) {
    size_t p = 0;
    size_t t = 0;
    size_t starAt = std::string::npos;
    size_t resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::string withoutScheme(const std::string& pattern) {
    const size_t scheme = pattern.find("://");
    return scheme == std::string::npos ? pattern : pattern.substr(scheme + 3);
}

}  // namespace

std::string systemProxyServer(const std::string& servers, bool secure) {
    const std::string wanted = secure ? "https" : "http";
    std::string common;
    for (const std::string& entry : entriesOf(servers)) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            common = entry;
        } else if (equalsNoCase(entry.substr(0, equals), wanted)) {
            return entry.substr(equals + 1);
        }
    }
    return common;
}

bool systemProxyBypasses(const std::string& bypass, const std::string& host) {
    std::string name = host;
    toLowerInPlace(name);
    for (std::string pattern : entriesOf(bypass)) {
        toLowerInPlace(pattern);
        if (pattern == "<local>" ? name.find_first_of(".:") == std::string::npos
                                 : globMatches(withoutScheme(pattern), name)) {
            return true;
        }
    }
    return false;
}
