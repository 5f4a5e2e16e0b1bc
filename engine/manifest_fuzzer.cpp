#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/channel_config.h"
#include "engine/manifest.h"
#include "engine/manifest_writer.h"

// Whatever a server sends: it must never crash the reader, it must read as
// the full XML parser reads it, and what the reader accepts must print and
// read back as the same number of items.
namespace {

bool sameItems(const std::vector<FileItem>& a, const std::vector<FileItem>& b) {
    const auto fields = [](const FileItem& item) {
        return std::tie(item.version, item.name, item.file, item.path, item.init, item.check,
                        item.sha256, item.unzip, item.igorneFile, item.size, item.verdata);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const FileItem& x, const FileItem& y) { return fields(x) == fields(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    startsLikeManifest(text, size);
    std::string versionId;
    readChannelVersion(text, size, versionId);
    std::vector<FileItem> items;
    const bool read = parseManifest(text, size, VariantSupport::kOn, items);
    std::vector<FileItem> tree;
    if (parseManifestTree(text, size, VariantSupport::kOn, tree) != read ||
        !sameItems(items, tree)) {
        __builtin_trap();
    }
    if (!read) {
        return 0;
    }
    std::string printed = printManifest(items, ManifestStyle::kPublished);
    std::vector<FileItem> again;
    if (!parseManifest(printed.data(), printed.size(), VariantSupport::kOn, again) ||
        again.size() != items.size()) {
        __builtin_trap();
    }
    return 0;
}
