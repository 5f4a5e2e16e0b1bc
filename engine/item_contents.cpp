#include "engine/item_contents.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>

#include "base/log.h"
#include "base/lzma.h"
#include "base/md5.h"

namespace {

// The LZMA alone header, and room for data that does not compress: LZMA
// codes such bytes as literals at a little over eight bits each.
constexpr uint64_t kLzmaHeaderBytes = 13;
constexpr uint64_t kLzmaExpansionDivisor = 16;
constexpr uint64_t kLzmaSlackBytes = 64 * 1024;

bool travelsPacked(const FileItem& item) {
    return item.unzip.empty();
}

}  // namespace

std::optional<uint64_t> statedSize(const FileItem& item) {
    size_t at = 0;
    while (at < item.size.size() && item.size[at] == ' ') {
        ++at;
    }
    if (at == item.size.size() || !std::isdigit(static_cast<unsigned char>(item.size[at]))) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (; at < item.size.size() && std::isdigit(static_cast<unsigned char>(item.size[at])); ++at) {
        const uint64_t digit = static_cast<uint64_t>(item.size[at] - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

uint64_t bodyLimitOf(const FileItem& item) {
    const uint64_t size = statedSize(item).value_or(kMaxLzmaDecodedSize);
    if (!travelsPacked(item)) {
        return size;
    }
    return kLzmaHeaderBytes + size + size / kLzmaExpansionDivisor + kLzmaSlackBytes;
}

ContentsCheck checkContents(const FileItem& item, const RefPtr<MemStream>& delivered,
                            RefPtr<MemStream>& contents) {
    const std::optional<uint64_t> size = statedSize(item);
    contents = delivered;
    if (travelsPacked(item)) {
        const uint64_t limit =
            std::min<uint64_t>(size.value_or(kMaxLzmaDecodedSize), kMaxLzmaDecodedSize);
        contents = decompressLzma(*delivered, static_cast<uint32_t>(limit));
        if (!contents) {
            log(RES, ERR, "unzip %s err", item.name.c_str());
            return ContentsCheck::kNotUnpacked;
        }
    }
    if (size && contents->size() != *size) {
        log(RES, ERR, "Size of %s is %" PRIu32 " bytes, the manifest says %" PRIu64,
            item.name.c_str(), contents->size(), *size);
        contents.reset();
        return ContentsCheck::kWrongSize;
    }
    if (!item.check.empty()) {
        const std::string digest = md5OfData(contents->data(), contents->size());
        if (digest != item.check) {
            log(RES, ERR, "MD5 of %s is %s, the manifest says %s", item.name.c_str(),
                digest.c_str(), item.check.c_str());
            contents.reset();
            return ContentsCheck::kWrongDigest;
        }
    }
    return ContentsCheck::kGood;
}
