#include "engine/item_contents.h"

#include <cctype>

#include "base/lzma.h"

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
