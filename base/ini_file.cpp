/*
 * Turns the lines of a stream into sections of key and value items, and answers lookups by
 * scanning them in the order read. parse keeps one open section and moves it into the list when
 * the next header or the end of the stream closes it. Lines before the first header have no
 * section to go to and are dropped. Values are stored already trimmed and without inline comments,
 * so get returns them as they are.
 */
#include "base/ini_file.h"

#include "base/stream.h"
#include "base/text.h"

namespace {

void trimChar(std::string& text, char c) {
    size_t first = text.find_first_not_of(c);
    // Text made up of nothing but c has no character to keep, so it becomes empty.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(c) + 1);
    text.erase(0, first);
}

// Each character class is stripped from both ends in turn, so a tab inside
// leading spaces stops the space step.
void trimLine(std::string& text) {
    for (char c : {'\r', '\n', ' ', '\t'}) {
        trimChar(text, c);
    }
}

// Two backslashes start an inline comment.
void cutComment(std::string& text) {
    size_t at = text.find("\\\\");
    if (at != std::string::npos) {
        text.erase(at);
    }
}

bool isCommentLine(const std::string& line) {
    return line.compare(0, 2, "//") == 0 || line.compare(0, 2, "\\\\") == 0;
}

bool sameName(const std::string& a, const std::string& b) {
    std::string left = a, right = b;
    toLowerInPlace(left);
    toLowerInPlace(right);
    return left == right;
}

IniItem parseItem(std::string line) {
    std::string key;
    if (!splitFirst(line, "=", key)) {
        trimLine(line);
        cutComment(line);
        return IniItem(line, "");
    }
    trimLine(key);
    cutComment(line);
    trimLine(line);
    return IniItem(key, line);
}

}  // namespace

void IniFile::parse(Stream* stream) {
    if (!stream) {
        return;
    }
    std::unique_ptr<IniField> current;
    while (!stream->atEnd()) {
        std::string line = stream->readLine();
        trimLine(line);
        if (isCommentLine(line)) {
            continue;
        }
        size_t close = line.find(']');
        // A header needs both brackets; "[x" alone falls through and becomes an item. Text after
        // the first closing bracket is ignored.
        if (!line.empty() && line[0] == '[' && close != std::string::npos) {
            if (current) {
                sections.push_back(std::move(current));
            }
            std::string name = line.substr(1, close - 1);
            trimChar(name, ' ');
            trimChar(name, '\t');
            current = std::make_unique<IniField>(name);
        } else if (current) {
            current->items.push_back(parseItem(line));
        }
    }
    // No header follows the last section, so it is stored here.
    if (current) {
        sections.push_back(std::move(current));
    }
}

std::string IniFile::get(const std::string& section, const std::string& key) const {
    for (const auto& field : sections) {
        if (!sameName(field->name, section)) {
            continue;
        }
        for (const IniItem& item : field->items) {
            if (sameName(item.key, key)) {
                return item.value;
            }
        }
        // The search ends at the first section of that name even when it lacks the key; a later
        // section of the same name is not consulted.
        return {};
    }
    return {};
}
