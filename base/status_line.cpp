#include "base/status_line.h"

#include <algorithm>

#include "base/text.h"

namespace {

constexpr const char* kEllipsis = "...";
constexpr size_t kShortestName = 12;

size_t columns(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

// The last `keep` characters of text, never splitting a UTF-8 sequence.
std::string lastColumns(const std::string& text, size_t keep) {
    size_t start = text.size();
    for (size_t kept = 0; start > 0 && kept < keep;) {
        --start;
        kept += (static_cast<unsigned char>(text[start]) & 0xC0) != 0x80;
    }
    return text.substr(start);
}

std::string firstColumns(const std::string& text, size_t keep) {
    size_t end = 0;
    for (size_t kept = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && kept++ == keep) {
            break;
        }
    }
    return text.substr(0, end);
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
    const std::string progress = progressText(status);
    std::string name = status.item;
    const size_t gap = name.empty() || progress.empty() ? 0 : 2;
    const size_t room = width > columns(progress) + gap ? width - columns(progress) - gap : 0;
    const size_t keep = std::max(room, kShortestName);
    if (columns(name) > keep) {
        name = kEllipsis + lastColumns(name, keep - 3);
    }
    std::string line = name + std::string(gap, ' ') + progress;
    return columns(line) > width ? firstColumns(line, width) : line;
}

std::string redrawnLine(const std::string& line) {
    // Back to the line's start, the new text, then clear what an older,
    // longer line left behind.
    return "\r" + line + "\x1b[K";
}

std::string plainLine(const std::string& line) {
    return line + "\n";
}
