/*
 * Wraps UTF-8 text to a column width in two steps. piecesOf cuts the text into unbreakable pieces
 * and measures each one, then wrapText fills lines greedily, starting a new one when the next
 * piece does not fit.
 */
#include "base/text_wrap.h"

#include <vector>

#include "base/status_line.h"

namespace {

bool isBreakSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t';
}

// Where the UTF-8 character at text[at] ends.
size_t characterEnd(const std::string& text, size_t at) {
    size_t end = at + 1;
    // Bytes of the form 10xxxxxx continue a character, so they belong to the one begun at
    // text[at].
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return end;
}

// What may not be split: a run of narrow characters, or one wide character,
// each with the marks drawn on it.
struct Piece {
    std::string text;
    size_t columns = 0;
    bool afterSpace = false;
};

std::vector<Piece> piecesOf(const std::string& text) {
    std::vector<Piece> pieces;
    bool space = false;
    bool lastWide = false;
    for (size_t at = 0; at < text.size();) {
        if (isBreakSpace(text[at])) {
            space = true;
            ++at;
            continue;
        }
        const size_t end = characterEnd(text, at);
        const size_t columns = displayColumns(text.substr(at, end - at));
        const bool wide = columns == 2;
        // "ab中c" gives "ab", "中" and "c". A mark of zero columns joins the piece before it unless
        // a space came between.
        if (pieces.empty() || space || (columns != 0 && (wide || lastWide))) {
            pieces.push_back({std::string(), 0, space && !pieces.empty()});
        }
        pieces.back().text.append(text, at, end - at);
        pieces.back().columns += columns;
        space = false;
        // A mark does not change the width of what it sits on, so a letter after a marked wide
        // character still starts a piece.
        lastWide = columns == 0 ? lastWide : wide;
        at = end;
    }
    return pieces;
}

}  // namespace

std::string wrapText(const std::string& text, const std::string& indent, size_t width) {
    std::string out;
    std::string line;
    size_t columns = 0;
    for (const Piece& piece : piecesOf(text)) {
        size_t gap = piece.afterSpace ? 1 : 0;
        // The test for an empty line keeps an overlong first piece from putting out a blank line
        // before itself.
        if (!line.empty() && columns + gap + piece.columns > width) {
            out += line + "\n";
            line.clear();
        }
        if (line.empty()) {
            line = indent;
            columns = displayColumns(indent);
            // The space at a break is dropped, so the indent alone precedes the piece.
            gap = 0;
        }
        line += std::string(gap, ' ') + piece.text;
        columns += gap + piece.columns;
    }
    return line.empty() ? out : out + line + "\n";
}
