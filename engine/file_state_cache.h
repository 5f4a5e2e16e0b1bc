#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_facts.h"

// What the engine found about each installed file when it last wrote or
// hashed it: the file's facts (platform/file_facts.h) and its MD5. A file
// whose facts are still the recorded ones holds the recorded bytes, so an
// unchanged install is confirmed without reading a byte of it.
//
// It lives beside the local record as "<record>.state", text with LF ends:
//
//   vela-file-state 1
//   root /games/ash                       (the local root, links resolved)
//   settled <key>                         (none or a few, see settle)
//   <md5> <size> <modified> <changed> <device> <file id> <seen> <path below the root>
//   ...
//   end <entries> <md5 of every byte before this line>
//
// with times in nanoseconds since 1970. The cache is only ever a shortcut: a
// missing, damaged, oversized or another folder's cache vouches for nothing,
// and every file is then read as if there were none.
//
// A file written twice within the file system's time resolution can keep
// its facts while its bytes change. Like git's racily clean index entries,
// an entry whose file was modified within that resolution of the moment its
// facts were taken, or of the moment the cache was written, is not trusted.
class FileStateCache {
  public:
    // Appended to the local record's name.
    static constexpr char kSuffix[] = ".state";
    // Bound like the local record; a real install stays far below it.
    static constexpr size_t kMaxBytes = 64 * 1024 * 1024;

    // A cache for the folder root that vouches for nothing yet.
    explicit FileStateCache(std::string canonicalRoot = {});

    // A cache file as read from the disk, not yet taken apart.
    struct Stored {
        std::string canonicalRoot;  // empty when the root has none
        std::string bytes;          // empty when there is no file to trust
        int64_t writtenNs = 0;
    };
    static Stored read(const std::string& path, const std::string& root);

    // The cache at path for the folder root; an empty one when there is none
    // that can be trusted for that folder.
    static FileStateCache load(const std::string& path, const std::string& root);
    // The same for the bytes of a cache file whose own modification time is
    // writtenNs.
    static FileStateCache parse(std::string_view bytes, const std::string& canonicalRoot,
                                int64_t writtenNs);

    // The recorded MD5 of the file below the root, when facts (taken just
    // now) are the recorded ones and the entry is not racy.
    std::optional<std::string> vouchedMd5(const std::string& relativePath,
                                          const platform::FileFacts& facts) const;

    // What the engine saw of a file: facts taken before its bytes were read
    // or written, and seenNs, a moment on the system clock before the facts
    // were taken.
    void remember(const std::string& relativePath, const platform::FileFacts& facts,
                  const std::string& md5, int64_t seenNs);
    void forget(const std::string& relativePath);
    // Forgets every entry whose path keep does not hold.
    void keepOnly(const std::unordered_set<std::string>& keep);
    // The recorded MD5 of the file below the root, vouched for or not.
    std::optional<std::string_view> recordedMd5(const std::string& relativePath) const;

    // A run that found every item of a manifest in place names it with key:
    // a digest of everything it decided from but the files. While every
    // file of the cache keeps its facts, a run with the same key would
    // decide the same. Any entry remembered or forgotten later unsettles the
    // cache, so no key outlives the facts it was settled with. A few keys
    // are kept, newest first, so that programs of other settings sharing
    // the folder do not unsettle each other.
    void settle(const std::string& key);
    static constexpr size_t kMostSettledKeys = 4;
    const std::vector<std::string>& settledKeys() const { return settled_; }
    // The settled keys of a stored cache, when every file it names, looked
    // at now below root (which ends with a separator), is vouched for; none
    // otherwise. No table is made, which costs more than the look-ups.
    static std::vector<std::string> settledKeysIfEveryFileHolds(const Stored& stored,
                                                                const std::string& root);

    size_t entries() const { return entries_.size(); }
    // Whether remember or forget changed anything since loading or saving.
    bool changed() const { return changed_; }
    std::string print() const;
    // Written whole or not at all, through a replacing write. False when it
    // could not be, or would exceed kMaxBytes; the old file then stays.
    bool save(const std::string& path);

  private:
    // The digest in place, not on the heap: a cache holds tens of thousands
    // of entries, and each allocation is paid for on every run.
    struct Entry {
        platform::FileFacts facts;
        std::array<char, 32> md5{};
        int64_t seenNs = 0;

        std::string_view md5Text() const { return {md5.data(), md5.size()}; }
        // text holds exactly the digest's 32 digits.
        void setMd5(std::string_view text) { std::copy(text.begin(), text.end(), md5.begin()); }
    };

    struct Layout;
    static std::optional<Layout> layoutOf(std::string_view bytes, const std::string& canonicalRoot);
    static bool readEntry(std::string_view line, std::string_view& path, Entry& entry);
    static int64_t racyWindowOf(int64_t writtenNs);
    static bool vouches(const Entry& entry, const platform::FileFacts& facts, int64_t writtenNs,
                        int64_t windowNs);
    void unsettle();

    std::string root_;
    std::vector<std::string> settled_;
    std::unordered_map<std::string, Entry> entries_;
    // The cache file's own modification time, and the time resolution its
    // file system showed there; an unsaved cache trusts nothing.
    int64_t writtenNs_ = 0;
    int64_t racyWindowNs_ = 0;
    bool changed_ = false;
};

// The system clock, which file times are set from, in nanoseconds since 1970.
int64_t systemClockNs();
