#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/lzma.h"
#include "base/md5.h"
#include "base/sha256.h"
#include "engine/file_item.h"
#include "net/body_sink.h"

class VHttp;

enum class ContentsCheck { kGood, kNotUnpacked, kWrongSize, kWrongDigest, kNotStored };

// One item's bytes on their way from the server to a file in the engine's
// working folder: a packed item is decoded as its bytes arrive, the MD5 of
// the contents is taken on the way, and nothing of the item is held in
// memory. The bytes are untrusted: decoding stops at the first byte past the
// stated size, and finish() holds the contents to the manifest's size, MD5
// and SHA-256.
//
// What a run leaves behind (stopped, killed, cut off) serves the next one:
// an item staged whole that still matches the manifest is taken as it is,
// and a part is continued from where it ended while the server still sends
// the same body (same validator, same total length).
//
// Files, named after the item's name: "<key>" holds the contents, "<key>.body"
// the delivered bytes of a packed item while it is in flight and could be
// continued, "<key>.meta" what they belong to. Once an item is complete only
// its contents stay.
class ItemStaging final : public IBodySink {
  public:
    // folder: the working folder, ending with a separator. The validators of
    // each body are read from http as the body starts. An earlier run's whole
    // item is checked again unless stop is raised meanwhile.
    ItemStaging(const FileItem& item, const std::string& folder, const VHttp& http,
                const StopFlag& stop = StopFlag());
    ~ItemStaging();
    ItemStaging(const ItemStaging&) = delete;
    ItemStaging& operator=(const ItemStaging&) = delete;

    // An earlier run staged the whole item, and its contents still check.
    bool complete() const { return complete_; }
    // Where a fetch may continue an earlier run's part (0: from the start),
    // with the validator to send as If-Range.
    uint64_t resumeFrom() const { return leftover_; }
    const std::string& validator() const { return validator_; }
    // Called with the bytes of the body held so far, and its total when known.
    void onProgress(std::function<void(uint64_t, std::optional<uint64_t>)> progress) {
        progress_ = std::move(progress);
    }

    bool restartAt(uint64_t offset, std::optional<uint64_t> length) override;
    bool write(const char* data, size_t size) override;

    // Once a whole body went in: checks it and, when it is good, marks the
    // staged file complete on the disk. Other results are logged with the
    // item's name.
    ContentsCheck finish();
    // Removes everything staged for the item.
    void discard();

    const std::string& contentsPath() const { return contentsPath_; }
    // The system's error number of a write that failed, 0 when none did.
    int writeError() const { return writeError_; }

  private:
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<FILE, FileCloser>;

    bool packed() const { return item_.unzip.empty(); }
    void readLeftover(const StopFlag& stop);
    bool contentsCheck(const StopFlag& stop) const;
    bool startOver(std::optional<uint64_t> length);
    bool continueLeftover();
    bool replayBody();
    bool writeContents(const char* data, size_t size);
    void addToDigests(const char* data, size_t size);
    bool writeTo(FILE* file, const std::string& path, const char* data, size_t size);
    bool failedFile(const std::string& path);
    void writeMeta(bool complete) const;
    std::string identity() const;

    FileItem item_;
    const VHttp& http_;
    std::string contentsPath_;
    std::string bodyPath_;
    std::string metaPath_;
    std::optional<uint64_t> size_;
    File contents_;
    File body_;
    LzmaStreamDecoder decoder_;
    Md5Digest digest_;
    Sha256Digest sha256_;
    std::function<void(uint64_t, std::optional<uint64_t>)> progress_;
    bool open_ = false;
    bool complete_ = false;
    bool undecodable_ = false;
    int writeError_ = 0;
    uint64_t held_ = 0;     // body bytes on the disk
    uint64_t decoded_ = 0;  // contents bytes on the disk
    uint64_t leftover_ = 0;
    std::optional<uint64_t> total_;
    std::string validator_;
};
