#include "engine/file_state_cache.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <vector>

#include "base/md5.h"
#include "base/parallel_indices.h"
#include "base/vfile.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kFirstLine = "vela-file-state 1\n";
constexpr std::string_view kRootField = "root ";
constexpr std::string_view kEndField = "end ";
constexpr std::string_view kSettledField = "settled ";
constexpr size_t kMd5Digits = 32;

// A file system that keeps whole seconds (or FAT's two) shows it in the
// cache file's own time; finer ones tick at least every few milliseconds.
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kCoarseWindowNs = 2 * kSecond;
constexpr int64_t kFineWindowNs = kSecond / 10;

bool isMd5(std::string_view text) {
    return text.size() == kMd5Digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The next field up to a space; false when there is none or it is empty.
bool takeField(std::string_view& line, std::string_view& field) {
    const size_t space = line.find(' ');
    if (space == 0 || space == std::string_view::npos) {
        return false;
    }
    field = line.substr(0, space);
    line.remove_prefix(space + 1);
    return true;
}

template <typename Number>
bool takeNumber(std::string_view& line, Number& value) {
    std::string_view field;
    if (!takeField(line, field)) {
        return false;
    }
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

// A space, then the number in decimal.
template <typename Number>
void appendNumber(std::string& text, Number value) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text += ' ';
    text.append(digits, static_cast<size_t>(end - digits));
}

// Whether the file changed so close before it was looked at that it may
// have changed again within the same tick of its times.
bool isRacy(const platform::FileFacts& facts, int64_t lookedAtNs, int64_t windowNs) {
    return std::max(facts.modifiedNs, facts.changedNs) >= lookedAtNs - windowNs;
}

}  // namespace

int64_t systemClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

FileStateCache::FileStateCache(std::string canonicalRoot) : root_(std::move(canonicalRoot)) {}

FileStateCache::Stored FileStateCache::read(const std::string& path, const std::string& root) {
    Stored stored;
    const std::optional<std::string> canonical = platform::canonicalPath(root);
    if (!canonical) {
        return stored;
    }
    stored.canonicalRoot = *canonical;
    const std::optional<platform::FileFacts> facts = platform::fileFactsOf(path);
    VFile file;
    if (!facts || facts->size > kMaxBytes || !file.open(path, VFile::kRead)) {
        return stored;
    }
    stored.bytes.resize(static_cast<size_t>(facts->size));
    if (file.readBlock(stored.bytes.data(), stored.bytes.size()) != stored.bytes.size()) {
        stored.bytes.clear();
    }
    stored.writtenNs = facts->modifiedNs;
    return stored;
}

FileStateCache FileStateCache::load(const std::string& path, const std::string& root) {
    const Stored stored = read(path, root);
    return parse(stored.bytes, stored.canonicalRoot, stored.writtenNs);
}

// The parts of a cache text that was checked whole.
struct FileStateCache::Layout {
    std::vector<std::string> settled;
    std::string_view entries;  // lines, each ending with LF
    size_t count = 0;          // as the last line says
};

std::optional<FileStateCache::Layout> FileStateCache::layoutOf(std::string_view bytes,
                                                               const std::string& canonicalRoot) {
    const std::string head =
        std::string(kFirstLine) + std::string(kRootField) + canonicalRoot + "\n";
    if (canonicalRoot.empty() || bytes.size() <= head.size() ||
        bytes.substr(0, head.size()) != head || bytes.back() != '\n') {
        return std::nullopt;
    }
    // The last line counts the entries and holds the digest of all before it,
    // so a cache cut short or altered on the disk is noticed as a whole.
    const size_t lastLine = bytes.rfind('\n', bytes.size() - 2) + 1;
    std::string_view end = bytes.substr(lastLine, bytes.size() - 1 - lastLine);
    Layout layout;
    if (lastLine < head.size() || end.substr(0, kEndField.size()) != kEndField) {
        return std::nullopt;
    }
    end.remove_prefix(kEndField.size());
    if (!takeNumber(end, layout.count) || !isMd5(end) || md5OfData(bytes.data(), lastLine) != end) {
        return std::nullopt;
    }
    layout.entries = bytes.substr(head.size(), lastLine - head.size());
    while (layout.entries.substr(0, kSettledField.size()) == kSettledField) {
        const size_t newline = layout.entries.find('\n');
        const std::string_view key =
            layout.entries.substr(kSettledField.size(), newline - kSettledField.size());
        if (!isMd5(key) || layout.settled.size() == kMostSettledKeys) {
            return std::nullopt;
        }
        layout.settled.emplace_back(key);
        layout.entries.remove_prefix(newline + 1);
    }
    return layout;
}

FileStateCache FileStateCache::parse(std::string_view bytes, const std::string& canonicalRoot,
                                     int64_t writtenNs) {
    FileStateCache empty(canonicalRoot);
    std::optional<Layout> layout = layoutOf(bytes, canonicalRoot);
    if (!layout) {
        return empty;
    }
    FileStateCache cache(canonicalRoot);
    cache.settled_ = std::move(layout->settled);
    std::string_view entries = layout->entries;
    // The table is made once at its final size. Anyone can write a digest,
    // so the count is believed only as far as the lines could hold it.
    cache.entries_.reserve(std::min(layout->count, entries.size() / (kMd5Digits + 1)));
    while (!entries.empty()) {
        const size_t newline = entries.find('\n');
        std::string_view path;
        Entry entry;
        if (!readEntry(entries.substr(0, newline), path, entry) ||
            !cache.entries_.emplace(std::string(path), entry).second) {
            return empty;
        }
        entries.remove_prefix(newline + 1);
    }
    if (cache.entries_.size() != layout->count) {
        return empty;
    }
    cache.writtenNs_ = writtenNs;
    cache.racyWindowNs_ = racyWindowOf(writtenNs);
    return cache;
}

std::vector<std::string> FileStateCache::settledKeysIfEveryFileHolds(const Stored& stored,
                                                                     const std::string& root) {
    std::optional<Layout> layout = layoutOf(stored.bytes, stored.canonicalRoot);
    if (!layout || layout->settled.empty()) {
        return {};
    }
    std::vector<std::string_view> lines;
    lines.reserve(std::min(layout->count, layout->entries.size() / (kMd5Digits + 1)));
    for (std::string_view rest = layout->entries; !rest.empty();) {
        const size_t newline = rest.find('\n');
        lines.push_back(rest.substr(0, newline));
        rest.remove_prefix(newline + 1);
    }
    if (lines.size() != layout->count) {
        return {};
    }
    const platform::FolderFacts folder(root);
    const int64_t window = racyWindowOf(stored.writtenNs);
    // One file that moved settles it; the others need not be looked at.
    std::atomic<bool> holds{true};
    forEachIndexInParallel(lines.size(), platform::FolderFacts::kParallelLookups, [&](size_t i) {
        std::string_view path;
        Entry entry;
        if (!holds) {
            return;
        }
        if (!readEntry(lines[i], path, entry)) {
            holds = false;
            return;
        }
        const std::optional<platform::FileFacts> facts = folder.of(std::string(path));
        if (!facts || !vouches(entry, *facts, stored.writtenNs, window)) {
            holds = false;
        }
    });
    return holds ? std::move(layout->settled) : std::vector<std::string>();
}

bool FileStateCache::readEntry(std::string_view line, std::string_view& path, Entry& entry) {
    std::string_view md5;
    if (!takeField(line, md5) || !isMd5(md5) || !takeNumber(line, entry.facts.size) ||
        !takeNumber(line, entry.facts.modifiedNs) || !takeNumber(line, entry.facts.changedNs) ||
        !takeNumber(line, entry.facts.device) || !takeNumber(line, entry.facts.fileId) ||
        !takeNumber(line, entry.seenNs) || line.empty()) {
        return false;
    }
    entry.setMd5(md5);
    path = line;
    return true;
}

int64_t FileStateCache::racyWindowOf(int64_t writtenNs) {
    return writtenNs % kSecond == 0 ? kCoarseWindowNs : kFineWindowNs;
}

// Without a change time (FAT and exFAT keep none) a program could write the
// file and set its modification time back unseen, so such a file is read
// on every run.
bool FileStateCache::vouches(const Entry& entry, const platform::FileFacts& facts,
                             int64_t writtenNs, int64_t windowNs) {
    return entry.facts == facts && writtenNs != 0 && facts.changedNs != platform::kNoChangeTime &&
           !isRacy(facts, std::min(entry.seenNs, writtenNs), windowNs);
}

std::optional<std::string> FileStateCache::vouchedMd5(const std::string& relativePath,
                                                      const platform::FileFacts& facts) const {
    const auto found = entries_.find(relativePath);
    if (found == entries_.end() || !vouches(found->second, facts, writtenNs_, racyWindowNs_)) {
        return std::nullopt;
    }
    return std::string(found->second.md5Text());
}

std::optional<std::string_view> FileStateCache::recordedMd5(const std::string& relativePath) const {
    const auto found = entries_.find(relativePath);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    return found->second.md5Text();
}

void FileStateCache::remember(const std::string& relativePath, const platform::FileFacts& facts,
                              const std::string& md5, int64_t seenNs) {
    // A name the line format cannot hold is simply read on every run.
    if (relativePath.empty() || relativePath.find('\n') != std::string::npos || !isMd5(md5)) {
        forget(relativePath);
        return;
    }
    // A file seen again as it was adds nothing, so an unchanged install read
    // whole does not rewrite the cache; an entry still racy takes the later
    // look, which may settle it.
    const auto found = entries_.find(relativePath);
    if (found != entries_.end() && found->second.facts == facts && found->second.md5Text() == md5 &&
        !isRacy(facts, found->second.seenNs, kCoarseWindowNs)) {
        return;
    }
    Entry entry{facts, {}, seenNs};
    entry.setMd5(md5);
    entries_.insert_or_assign(relativePath, entry);
    unsettle();
}

void FileStateCache::forget(const std::string& relativePath) {
    if (entries_.erase(relativePath) > 0) {
        unsettle();
    }
}

void FileStateCache::keepOnly(const std::unordered_set<std::string>& keep) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (keep.count(entry->first) == 0) {
            entry = entries_.erase(entry);
            unsettle();
        } else {
            ++entry;
        }
    }
}

void FileStateCache::unsettle() {
    settled_.clear();
    changed_ = true;
}

void FileStateCache::settle(const std::string& key) {
    if (!settled_.empty() && settled_.front() == key) {
        return;
    }
    settled_.erase(std::remove(settled_.begin(), settled_.end(), key), settled_.end());
    settled_.insert(settled_.begin(), key);
    if (settled_.size() > kMostSettledKeys) {
        settled_.pop_back();
    }
    changed_ = true;
}

std::string FileStateCache::print() const {
    std::vector<const std::pair<const std::string, Entry>*> sorted;
    sorted.reserve(entries_.size());
    for (const auto& entry : entries_) {
        sorted.push_back(&entry);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text(kFirstLine);
    text += kRootField;
    text += root_;
    text += '\n';
    for (const std::string& key : settled_) {
        text += kSettledField;
        text += key;
        text += '\n';
    }
    for (const auto* entry : sorted) {
        const Entry& state = entry->second;
        text += state.md5Text();
        appendNumber(text, state.facts.size);
        appendNumber(text, state.facts.modifiedNs);
        appendNumber(text, state.facts.changedNs);
        appendNumber(text, state.facts.device);
        appendNumber(text, state.facts.fileId);
        appendNumber(text, state.seenNs);
        text += ' ';
        text += entry->first;
        text += '\n';
    }
    const std::string digest = md5OfData(text.data(), text.size());
    text += kEndField;
    text += std::to_string(entries_.size());
    text += ' ';
    text += digest;
    text += '\n';
    return text;
}

bool FileStateCache::save(const std::string& path) {
    if (root_.empty()) {
        return false;
    }
    const std::string text = print();
    ReplacingFile file;
    if (text.size() > kMaxBytes || !file.open(path) || !file.write(text.data(), text.size()) ||
        !file.commit()) {
        return false;
    }
    changed_ = false;
    return true;
}
