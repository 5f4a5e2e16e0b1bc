/*
 * Stages one item's body into files and decides what a later run may reuse. The constructor
 * compares the note on disk with the item and sets complete_, leftover_ or neither. restartAt()
 * then opens the files, afresh or after replaying a kept part through the digests and decoder, and
 * sets open_, without which write() and finish() refuse. New contents bytes, raw or decoded, go
 * through writeContents(), so decoded_ and the digests follow what was written until finish()
 * judges them.
 */
#include "engine/item_staging.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/sha256.h"
#include "base/text.h"
#include "base/vfile.h"
#include "engine/item_contents.h"
#include "net/http_response_head.h"
#include "net/vhttp.h"
#include "platform/files.h"

namespace {

constexpr char kMetaFirstLine[] = "vela-staged 1\n";
constexpr char kMetaSuffix[] = ".meta";
constexpr char kBodySuffix[] = ".body";
constexpr size_t kMaxMetaBytes = 64 * 1024;
constexpr size_t kReplayBlockBytes = 256 * 1024;

// Gives an empty string when the file cannot be opened. That cannot match identity(), which starts
// with kMetaFirstLine, so a missing note and a foreign one end alike.
std::string readSmallFile(const std::string& path) {
    VFile file;
    if (!file.open(path, VFile::kRead)) {
        return {};
    }
    std::string text(kMaxMetaBytes, '\0');
    text.resize(file.readBlock(text.data(), text.size()));
    return text;
}

// A weak validator may not be sent as If-Range; the date then stands in.
std::string validatorOf(const VHttp& http) {
    const std::string etag = http.etag();
    if (!etag.empty() && etag.compare(0, 2, "W/") != 0) {
        return etag;
    }
    return http.lastModified();
}

std::optional<uint64_t> parseCount(const std::string& text) {
    // Only digits pass, since strtoull alone would also take a sign or leading blanks. Twenty
    // digits hold the largest 64-bit value, 18446744073709551615.
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace

ItemStaging::ItemStaging(const FileItem& item, const std::string& folder, const VHttp& http,
                         const StopFlag& stop)
    : item_(item),
      http_(http),
      size_(statedSize(item)),
      decoder_(statedSize(item).value_or(kMaxLzmaDecodedSize)) {
    // The key comes from the name alone, so a new version of an item finds the old one's files at
    // the same paths; the identity in the note tells them apart.
    contentsPath_ = folder + md5OfData(item.name.data(), item.name.size());
    bodyPath_ = contentsPath_ + kBodySuffix;
    metaPath_ = contentsPath_ + kMetaSuffix;
    readLeftover(stop);
}

ItemStaging::~ItemStaging() = default;

// The item's identity as the manifest gives it: a staged file of another
// version, contents or delivery is never taken for this one.
std::string ItemStaging::identity() const {
    // Each field ends with a newline, so the prefix test in readLeftover() cannot take version 12
    // for version 1: the second character already differs.
    return std::string(kMetaFirstLine) + item_.name + "\n" + std::to_string(item_.version) + "\n" +
           item_.check + "\n" + item_.sha256 + "\n" + item_.size + "\n" + item_.unzip + "\n";
}

void ItemStaging::readLeftover(const StopFlag& stop) {
    const std::string meta = readSmallFile(metaPath_);
    const std::string expected = identity();
    if (meta.compare(0, expected.size(), expected) != 0) {
        return;
    }
    // Behind the identity come the other lines of writeMeta(): validator, total length, state. A
    // part of a 5000-byte body leaves its validator, then 5000, then part.
    const std::vector<std::string> lines = splitText(meta.substr(expected.size()), "\n");
    if (lines.size() < 3) {
        return;
    }
    const std::optional<uint64_t> onDisk = platform::fileSizeOf(contentsPath_);
    if (lines[2] == "complete") {
        complete_ = onDisk && (!size_ || *onDisk == *size_) && contentsCheck(stop);
        return;
    }
    // The note holds no count of received bytes, the file's length tells it. For a packed item
    // that is the .body file, because offsets count delivered bytes, not decoded ones.
    const std::optional<uint64_t> held = platform::fileSizeOf(packed() ? bodyPath_ : contentsPath_);
    total_ = parseCount(lines[1]);
    // A part must be neither empty nor whole. With a total of 5000, 100 held bytes give leftover_
    // 100, while 5000 held bytes leave it at 0 and the item is fetched from the start.
    if (!lines[0].empty() && total_ && held && *held > 0 && *held < *total_) {
        validator_ = lines[0];
        leftover_ = *held;
    }
}

// A check cut off by a stop fails: the item is then fetched again.
bool ItemStaging::contentsCheck(const StopFlag& stop) const {
    if (!item_.check.empty() && md5OfFileUnlessStopped(contentsPath_, stop) != item_.check) {
        return false;
    }
    if (item_.sha256.empty()) {
        return true;
    }
    const std::optional<Sha256> digest = sha256OfFileUnlessStopped(contentsPath_, stop);
    return digest && sha256Hex(*digest) == item_.sha256;
}

void ItemStaging::writeMeta(bool complete) const {
    const std::string text = identity() + validator_ + "\n" +
                             (total_ ? std::to_string(*total_) : std::string()) + "\n" +
                             (complete ? "complete" : "part") + "\n";
    // The note reaches its name whole or not at all; it needs no flush of
    // its own, since a lost note only costs fetching the item again. Without
    // it the part is merely fetched again, so a failure here fails nothing.
    const std::string next = metaPath_ + ".new";
    platform::removeEntry(next);
    File file(platform::createNewFile(next));
    // fclose() writes out what stdio still buffers, so its result counts as part of the write.
    // release() gives up the pointer first, so File does not close it a second time.
    if (file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
        std::fclose(file.release()) == 0) {
        platform::renameEntry(next, metaPath_);
    }
}

bool ItemStaging::restartAt(uint64_t offset, std::optional<uint64_t> length) {
    if (offset == 0) {
        return startOver(length);
    }
    // The same run is reconnecting: decoder and digests stand at held_, and only a body that goes
    // on from there fits.
    if (open_) {
        return offset == held_;
    }
    // An earlier run's part continues only where the server still sends the
    // body of the same length it announced then.
    const std::optional<ContentRange> range =
        parseContentRange(http_.responseHeader("Content-Range"));
    // Without a usable part leftover_ is 0 and offset is not, so the first test refuses. length
    // need only be known; the totals are what is compared.
    if (offset != leftover_ || !length || !total_ || !range || range->total != *total_) {
        log(MAIN, ERR, "Item %s: the server's body changed, starting over", item_.name.c_str());
        return false;
    }
    return continueLeftover();
}

bool ItemStaging::startOver(std::optional<uint64_t> length) {
    contents_.reset();
    body_.reset();
    open_ = false;
    complete_ = false;
    undecodable_ = false;
    held_ = 0;
    decoded_ = 0;
    leftover_ = 0;
    decoder_.restart();
    digest_.reset();
    sha256_.reset();
    total_ = length;
    validator_ = validatorOf(http_);
    for (const std::string& path : {contentsPath_, bodyPath_}) {
        platform::removeEntry(path);
    }
    contents_.reset(platform::createNewFile(contentsPath_));
    if (!contents_) {
        return failedFile(contentsPath_);
    }
    // The delivered bytes serve only to continue the body in a later run,
    // which needs a validator to ask for the same body again.
    if (packed() && !validator_.empty()) {
        body_.reset(platform::createNewFile(bodyPath_));
        if (!body_) {
            return failedFile(bodyPath_);
        }
    }
    // Written before the first byte arrives, so a run killed midway leaves a part that the next
    // one can recognise.
    writeMeta(false);
    open_ = true;
    if (progress_) {
        progress_(0, total_);
    }
    return true;
}

bool ItemStaging::continueLeftover() {
    // The decoder's state is not kept between runs, so a packed item is decoded again into a new
    // contents file. Raw contents are the kept part itself and must stay.
    if (packed()) {
        platform::removeEntry(contentsPath_);
        contents_.reset(platform::createNewFile(contentsPath_));
        if (!contents_) {
            return failedFile(contentsPath_);
        }
    }
    if (!replayBody()) {
        return false;
    }
    const std::string& appended = packed() ? bodyPath_ : contentsPath_;
    File file(platform::openFile(appended, "ab"));
    if (!file) {
        return failedFile(appended);
    }
    (packed() ? body_ : contents_) = std::move(file);
    held_ = leftover_;
    leftover_ = 0;
    open_ = true;
    if (progress_) {
        progress_(held_, total_);
    }
    return true;
}

// The digest (and, for a packed item, the decoder) is rebuilt from the bytes
// an earlier run kept.
bool ItemStaging::replayBody() {
    const std::string& kept = packed() ? bodyPath_ : contentsPath_;
    VFile file;
    if (!file.open(kept, VFile::kRead)) {
        return failedFile(kept);
    }
    std::vector<char> block(kReplayBlockBytes);
    for (uint64_t remaining = leftover_; remaining > 0;) {
        // A leftover_ of 600 KiB is read as 256, 256 and 88 KiB. A short read ends the replay,
        // since the digests would then lack bytes.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), remaining));
        if (file.readBlock(block.data(), want) != want) {
            return failedFile(kept);
        }
        remaining -= want;
        // Raw bytes are in the contents file already, so they are only hashed and counted;
        // writeContents() would write them again.
        if (!packed()) {
            addToDigests(block.data(), want);
            decoded_ += want;
        } else if (!decoder_.feed(block.data(), want, [this](const char* data, size_t size) {
                       return writeContents(data, size);
                   })) {
            undecodable_ = true;
        }
    }
    return writeError_ == 0;
}

bool ItemStaging::write(const char* data, size_t size) {
    if (!open_) {
        return false;
    }
    held_ += size;
    if (progress_) {
        progress_(held_, total_);
    }
    if (!packed()) {
        return writeContents(data, size);
    }
    if (body_ && !writeTo(body_.get(), bodyPath_, data, size)) {
        return false;
    }
    // Bytes that do not decode are still taken, so the body ends as the
    // server meant it to; finish() tells.
    if (!undecodable_ && !decoder_.feed(data, size, [this](const char* out, size_t count) {
            return writeContents(out, count);
        })) {
        undecodable_ = true;
    }
    return writeError_ == 0;
}

bool ItemStaging::writeContents(const char* data, size_t size) {
    if (!writeTo(contents_.get(), contentsPath_, data, size)) {
        return false;
    }
    addToDigests(data, size);
    decoded_ += size;
    return true;
}

// The SHA-256 costs more than the MD5, and only items that the MD5 does not
// bind (archives) carry one.
void ItemStaging::addToDigests(const char* data, size_t size) {
    digest_.add(data, size);
    if (!item_.sha256.empty()) {
        sha256_.add(data, size);
    }
}

bool ItemStaging::writeTo(FILE* file, const std::string& path, const char* data, size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file) != size) {
        return failedFile(path);
    }
    return true;
}

bool ItemStaging::failedFile(const std::string& path) {
    // errno is taken before log() can change it. EIO stands in for 0, which write() and finish()
    // would read as no failure.
    writeError_ = errno != 0 ? errno : EIO;
    log(RES, ERR, "Write file %s err", path.c_str());
    log(RES, ERR, "%s: %s", path.c_str(), std::strerror(writeError_));
    return false;
}

ContentsCheck ItemStaging::finish() {
    if (!open_) {
        return ContentsCheck::kNotStored;
    }
    if (packed() && !undecodable_ && !decoder_.finish([this](const char* data, size_t size) {
            return writeContents(data, size);
        })) {
        undecodable_ = true;
    }
    body_.reset();
    open_ = false;
    // Flushed while still open, because FileCloser drops the result of fclose().
    const bool stored = writeError_ == 0 && platform::flushToDisk(contents_.get());
    contents_.reset();
    if (!stored) {
        if (writeError_ == 0) {
            failedFile(contentsPath_);
        }
        return ContentsCheck::kNotStored;
    }
    // Judged after file errors: a write that fails inside the decoder's callback can set
    // undecodable_ too, and a full disk would then be blamed on the item's bytes.
    if (undecodable_) {
        log(RES, ERR, "unzip %s err", item_.name.c_str());
        return ContentsCheck::kNotUnpacked;
    }
    // A packed item that grows past size_ has already failed in the decoder, so here it can only
    // be too short; a raw one can be off either way.
    if (size_ && decoded_ != *size_) {
        log(RES, ERR, "Size of %s is %" PRIu64 " bytes, the manifest says %" PRIu64,
            item_.name.c_str(), decoded_, *size_);
        return ContentsCheck::kWrongSize;
    }
    if (!item_.check.empty()) {
        const std::string digest = digest_.finish();
        if (digest != item_.check) {
            log(RES, ERR, "MD5 of %s is %s, the manifest says %s", item_.name.c_str(),
                digest.c_str(), item_.check.c_str());
            return ContentsCheck::kWrongDigest;
        }
    }
    if (!item_.sha256.empty()) {
        const std::string digest = sha256Hex(sha256_.finish());
        if (digest != item_.sha256) {
            log(RES, ERR, "SHA-256 of %s is %s, the manifest says %s", item_.name.c_str(),
                digest.c_str(), item_.sha256.c_str());
            return ContentsCheck::kWrongDigest;
        }
    }
    // By now the contents are flushed and checked, so the note may call them complete. A run that
    // ends before the new note is in place leaves one that says part, and the item is fetched
    // again.
    platform::removeEntry(bodyPath_);
    writeMeta(true);
    complete_ = true;
    return ContentsCheck::kGood;
}

void ItemStaging::discard() {
    contents_.reset();
    body_.reset();
    open_ = false;
    complete_ = false;
    // With leftover_ at 0 and the files closed, restartAt() accepts only offset 0 from here on,
    // which stages the item anew.
    leftover_ = 0;
    for (const std::string& path : {contentsPath_, bodyPath_, metaPath_}) {
        platform::removeEntry(path);
    }
}
