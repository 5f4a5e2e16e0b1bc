#include "engine/file_state_cache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <vector>

#include "base/md5.h"
#include "base/vfile.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kFirstLine = "vela-file-state 1\n";
constexpr std::string_view kRootField = "root ";
constexpr std::string_view kEndField = "end ";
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

std::optional<std::string> readBounded(const std::string& path, size_t size) {
    VFile file;
    if (!file.open(path, VFile::kRead)) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    if (file.readBlock(bytes.data(), bytes.size()) != size) {
        return std::nullopt;
    }
    return bytes;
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

FileStateCache FileStateCache::load(const std::string& path, const std::string& root) {
    const std::optional<std::string> canonical = platform::canonicalPath(root);
    if (!canonical) {
        return FileStateCache();
    }
    const std::optional<platform::FileFacts> facts = platform::fileFactsOf(path);
    if (!facts || facts->size > kMaxBytes) {
        return FileStateCache(*canonical);
    }
    const std::optional<std::string> bytes = readBounded(path, static_cast<size_t>(facts->size));
    if (!bytes) {
        return FileStateCache(*canonical);
    }
    return parse(*bytes, *canonical, facts->modifiedNs);
}

FileStateCache FileStateCache::parse(std::string_view bytes, const std::string& canonicalRoot,
                                     int64_t writtenNs) {
    FileStateCache empty(canonicalRoot);
    const std::string head =
        std::string(kFirstLine) + std::string(kRootField) + canonicalRoot + "\n";
    if (canonicalRoot.empty() || bytes.size() <= head.size() ||
        bytes.substr(0, head.size()) != head || bytes.back() != '\n') {
        return empty;
    }
    // The last line counts the entries and holds the digest of all before it,
    // so a cache cut short or altered on the disk is noticed as a whole.
    const size_t lastLine = bytes.rfind('\n', bytes.size() - 2) + 1;
    std::string_view end = bytes.substr(lastLine, bytes.size() - 1 - lastLine);
    size_t count = 0;
    if (lastLine < head.size() || end.substr(0, kEndField.size()) != kEndField) {
        return empty;
    }
    end.remove_prefix(kEndField.size());
    if (!takeNumber(end, count) || !isMd5(end) || md5OfData(bytes.data(), lastLine) != end) {
        return empty;
    }
    FileStateCache cache(canonicalRoot);
    std::string_view entries = bytes.substr(head.size(), lastLine - head.size());
    // The table is made once at its final size. Anyone can write a digest,
    // so the count is believed only as far as the lines could hold it.
    cache.entries_.reserve(std::min(count, entries.size() / (kMd5Digits + 1)));
    while (!entries.empty()) {
        const size_t newline = entries.find('\n');
        if (!cache.parseEntry(entries.substr(0, newline))) {
            return empty;
        }
        entries.remove_prefix(newline + 1);
    }
    if (cache.entries_.size() != count) {
        return empty;
    }
    cache.writtenNs_ = writtenNs;
    cache.racyWindowNs_ = writtenNs % kSecond == 0 ? kCoarseWindowNs : kFineWindowNs;
    return cache;
}

bool FileStateCache::parseEntry(std::string_view line) {
    std::string_view md5;
    Entry entry;
    if (!takeField(line, md5) || !isMd5(md5) || !takeNumber(line, entry.facts.size) ||
        !takeNumber(line, entry.facts.modifiedNs) || !takeNumber(line, entry.facts.changedNs) ||
        !takeNumber(line, entry.facts.device) || !takeNumber(line, entry.facts.fileId) ||
        !takeNumber(line, entry.seenNs) || line.empty()) {
        return false;
    }
    entry.setMd5(md5);
    return entries_.insert_or_assign(std::string(line), std::move(entry)).second;
}

std::optional<std::string> FileStateCache::vouchedMd5(const std::string& relativePath,
                                                      const platform::FileFacts& facts) const {
    const auto found = entries_.find(relativePath);
    if (found == entries_.end() || found->second.facts != facts || writtenNs_ == 0) {
        return std::nullopt;
    }
    if (isRacy(facts, std::min(found->second.seenNs, writtenNs_), racyWindowNs_)) {
        return std::nullopt;
    }
    return std::string(found->second.md5Text());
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
    changed_ = true;
}

void FileStateCache::forget(const std::string& relativePath) {
    if (entries_.erase(relativePath) > 0) {
        changed_ = true;
    }
}

std::string FileStateCache::print() const {
    std::vector<const std::pair<const std::string, Entry>*> sorted;
    sorted.reserve(entries_.size());
    for (const auto& entry : entries_) {
        sorted.push_back(&entry);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text = std::string(kFirstLine) + std::string(kRootField) + root_ + "\n";
    for (const auto* entry : sorted) {
        const Entry& state = entry->second;
        text += state.md5Text();
        text += " " + std::to_string(state.facts.size) + " " +
                std::to_string(state.facts.modifiedNs) + " " +
                std::to_string(state.facts.changedNs) + " " + std::to_string(state.facts.device) +
                " " + std::to_string(state.facts.fileId) + " " + std::to_string(state.seenNs) +
                " " + entry->first + "\n";
    }
    text += std::string(kEndField) + std::to_string(entries_.size()) + " " +
            md5OfData(text.data(), text.size()) + "\n";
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
