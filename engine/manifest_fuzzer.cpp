#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/channel_config.h"
#include "engine/manifest.h"
#include "engine/manifest_writer.h"

// Whatever a server sends: it must never crash the reader, and what the
// reader accepts must print and read back as the same number of items.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    startsLikeManifest(text, size);
    std::string versionId;
    readChannelVersion(text, size, versionId);
    std::vector<FileItem> items;
    if (!parseManifest(text, size, VariantSupport::kOn, items)) {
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
