/*
 * Splits a command line with two readers, one for the program token and one for later arguments,
 * since quotes and backslashes mean different things in them. Both append to the caller's token
 * and return the position where it ended, from which skipBlanks finds the next. resolveCommandLine
 * builds on the split and rewrites only the first argument.
 */
#include "platform/command_line.h"

#include "platform/files.h"

namespace platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    return at;
}

// Each quote flips the grouping and is dropped, so "a\"b c gives a\b and stops at the blank.
size_t readProgramToken(const std::string& text, size_t at, std::string& token) {
    bool quoted = false;
    for (; at < text.size() && (quoted || !isBlank(text[at])); ++at) {
        if (text[at] == '"') {
            quoted = !quoted;
        } else {
            token += text[at];
        }
    }
    return at;
}

// Returns the position after the token; a quote left open runs to the end.
size_t readArgumentToken(const std::string& text, size_t at, std::string& token) {
    bool quoted = false;
    while (at < text.size() && (quoted || !isBlank(text[at]))) {
        size_t backslashes = 0;
        while (at < text.size() && text[at] == '\\') {
            ++backslashes;
            ++at;
        }
        if (at < text.size() && text[at] == '"') {
            // Three backslashes before a quote give one backslash and a literal quote; four give
            // two, and the quote then opens or closes a group.
            token.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                token += '"';
            } else if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
                // The group stays open here, so a"b"" c d is the single argument ab" c d.
                token += '"';
                ++at;
            } else {
                quoted = !quoted;
            }
            ++at;
        } else {
            token.append(backslashes, '\\');
            // After a run of backslashes nothing more is copied in this pass: the next character
            // may be a blank that ends the token, which the loop condition has to test first.
            if (backslashes == 0 && at < text.size()) {
                token += text[at++];
            }
        }
    }
    return at;
}

std::string programPath(std::string program) {
    for (char& c : program) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const std::string own = executablePath();
    if (own.empty()) {
        return program;
    }
    const std::string folder = own.substr(0, own.find_last_of("/\\") + 1);
    return findInFolderNoCase(folder, program).value_or(program);
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    size_t at = skipBlanks(commandLine, 0);
    if (at == commandLine.size()) {
        return arguments;
    }
    arguments.emplace_back();
    at = skipBlanks(commandLine, readProgramToken(commandLine, at, arguments.back()));
    while (at < commandLine.size()) {
        // Added before its text is read, so that "" still counts as an empty argument.
        arguments.emplace_back();
        at = skipBlanks(commandLine, readArgumentToken(commandLine, at, arguments.back()));
    }
    return arguments;
}

std::string parametersAfterProgram(const std::string& commandLine) {
    std::string program;
    const size_t at =
        skipBlanks(commandLine, readProgramToken(commandLine, skipBlanks(commandLine, 0), program));
    return commandLine.substr(at);
}

std::vector<std::string> resolveCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments = splitCommandLine(commandLine);
    if (!arguments.empty()) {
        arguments[0] = programPath(arguments[0]);
    }
    return arguments;
}

}  // namespace platform
