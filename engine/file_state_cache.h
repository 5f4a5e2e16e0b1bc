#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

    bool parseEntry(std::string_view line);

    std::string root_;
    std::unordered_map<std::string, Entry> entries_;
    // The cache file's own modification time, and the time resolution its
    // file system showed there; an unsaved cache trusts nothing.
    int64_t writtenNs_ = 0;
    int64_t racyWindowNs_ = 0;
    bool changed_ = false;
};

// The system clock, which file times are set from, in nanoseconds since 1970.
int64_t systemClockNs();
