#include "base/status_line.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/text.h"

namespace {

constexpr const char* kEllipsis = "...";
constexpr size_t kShortestName = 12;
constexpr char32_t kReplacement = 0xFFFD;

struct Range {
    char32_t first;
    char32_t last;
};

// Marks drawn on the character before them: combining diacritics of the
// common scripts, zero-width spaces and joiners, variation selectors.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0x302A, 0x302D},   {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters, and the emoji a terminal draws
// two columns wide.
constexpr Range kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c) {
    auto after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                  [](char32_t value, const Range& r) { return value < r.first; });
    return after != std::begin(ranges) && c <= std::prev(after)->last;
}

size_t widthOf(char32_t c) {
    if (inRanges(kZeroWidth, c)) {
        return 0;
    }
    return inRanges(kDoubleWidth, c) ? 2 : 1;
}

// One character at text[at]: its code point and its length in bytes; a byte
// that does not start a well-formed sequence is U+FFFD, one byte long.
char32_t decodeAt(const std::string& text, size_t at, size_t& length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    const size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                        : lead >= 0xE0 && lead <= 0xEF ? 2
                        : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                       : 0;
    if (more == 0 || at + more >= text.size()) {
        return kReplacement;
    }
    char32_t c = lead & (0x3F >> more);
    for (size_t i = 1; i <= more; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return kReplacement;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return kReplacement;
    }
    length = 1 + more;
    return c;
}

// What the terminal draws as one: a character with the marks that follow it.
struct Cluster {
    size_t start;
    size_t length;
    size_t width;
};

std::vector<Cluster> clustersOf(const std::string& text) {
    std::vector<Cluster> clusters;
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        const size_t width = widthOf(decodeAt(text, at, length));
        if (width == 0 && !clusters.empty()) {
            clusters.back().length += length;
        } else {
            clusters.push_back({at, length, width});
        }
        at += length;
    }
    return clusters;
}

// The longest end of text that takes at most `keep` columns.
std::string lastColumns(const std::string& text, size_t keep) {
    const std::vector<Cluster> clusters = clustersOf(text);
    size_t start = text.size();
    for (auto c = clusters.rbegin(); c != clusters.rend() && c->width <= keep; ++c) {
        keep -= c->width;
        start = c->start;
    }
    return text.substr(start);
}

// The longest start of text that takes at most `keep` columns.
std::string firstColumns(const std::string& text, size_t keep) {
    size_t end = 0;
    for (const Cluster& c : clustersOf(text)) {
        if (c.width > keep) {
            break;
        }
        keep -= c.width;
        end = c.start + c.length;
    }
    return text.substr(0, end);
}

// The text as the line may show it: control characters (C0, DEL, C1) would
// move the cursor or start an escape sequence, and bytes that are not UTF-8
// would leave the terminal to guess; each becomes '?'. A name comes from the
// content server and the line goes to a terminal.
std::string printable(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        const char32_t c = decodeAt(text, at, length);
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (control || (c == kReplacement && length == 1)) {
            shown += '?';
        } else {
            shown.append(text, at, length);
        }
        at += length;
    }
    return shown;
}

std::string progressText(const TransferStatus& status) {
    if (!status.retryCause.empty()) {
        std::string text = status.retryCause + ", retry " + std::to_string(status.attempt);
        if (status.attempts != 0) {
            text += " of " + std::to_string(status.attempts);
        }
        return text + " in " + std::to_string((status.retryInMs + 999) / 1000) + " s";
    }
    std::string text;
    if (status.bytesTotal != 0) {
        text = formatByteCount(status.bytesDone) + " of " + formatByteCount(status.bytesTotal);
    } else if (status.bytesDone != 0) {
        text = formatByteCount(status.bytesDone);
    } else if (status.percent >= 0) {
        text = std::to_string(status.percent) + "%";
    }
    if (status.bytesPerSecond != 0) {
        text += (text.empty() ? "" : "  ") + formatByteCount(status.bytesPerSecond) + "/s";
    }
    return text;
}

}  // namespace

size_t displayColumns(const std::string& text) {
    size_t count = 0;
    for (const Cluster& c : clustersOf(text)) {
        count += c.width;
    }
    return count;
}

std::string formatByteCount(uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < sizeof units / sizeof units[0]) {
        value /= 1024.0;
        ++unit;
    }
    return formatString(unit >= 2 && value < 10.0 ? "%.2f %s" : "%.1f %s", value, units[unit]);
}

std::string formatStatusLine(const TransferStatus& status, size_t width) {
    const std::string progress = printable(progressText(status));
    std::string name = printable(status.item);
    const size_t progressColumns = displayColumns(progress);
    const size_t gap = name.empty() || progress.empty() ? 0 : 2;
    const size_t room = width > progressColumns + gap ? width - progressColumns - gap : 0;
    const size_t keep = std::max(room, kShortestName);
    if (displayColumns(name) > keep) {
        name = kEllipsis + lastColumns(name, keep - 3);
    }
    std::string line = name + std::string(gap, ' ') + progress;
    return displayColumns(line) > width ? firstColumns(line, width) : line;
}

std::string redrawnLine(const std::string& line) {
    // Back to the line's start, the new text, then clear what an older,
    // longer line left behind.
    return "\r" + line + "\x1b[K";
}

std::string plainLine(const std::string& line) {
    return line + "\n";
}
