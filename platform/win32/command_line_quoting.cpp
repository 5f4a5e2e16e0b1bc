/*
 * Joins arguments into one command line, quoting only those that the receiving program would
 * otherwise split, lose or misread.
 */
#include "platform/win32/command_line_quoting.h"

namespace platform::win32 {

namespace {

// An empty argument needs quotes, or it would vanish between two blanks.
bool needsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

void appendQuoted(std::string& line, const std::string& argument) {
    if (!needsQuotes(argument)) {
        line += argument;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there they are doubled and
        // the quote escaped.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string joinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            const bool quote = arguments[0].find_first_of(" \t") != std::string::npos;
            line += quote ? "\"" + arguments[0] + "\"" : arguments[0];
            continue;
        }
        line += ' ';
        appendQuoted(line, arguments[i]);
    }
    return line;
}

}  // namespace platform::win32
