#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/md5.h"
#include "engine/file_state_cache.h"

namespace {

constexpr char kRoot[] = "/games/ash";
constexpr int64_t kWrittenNs = 1000000000000000017;

// The input's lines between a sound head and a sound last line, so that the
// fuzzer reaches the entries and not only the digest check.
std::string cacheAround(std::string_view lines) {
    std::string entries(lines);
    if (!entries.empty() && entries.back() != '\n') {
        entries += '\n';
    }
    const std::string text = std::string("vela-file-state 1\nroot ") + kRoot + "\n" + entries;
    const auto count = std::count(entries.begin(), entries.end(), '\n');
    return text + "end " + std::to_string(count) + " " + md5OfData(text.data(), text.size()) + "\n";
}

// What was read prints back to the same entries.
void parseAndPrintBack(std::string_view bytes) {
    const FileStateCache cache = FileStateCache::parse(bytes, kRoot, kWrittenNs);
    if (cache.entries() == 0 && cache.settledKeys().empty()) {
        return;
    }
    const FileStateCache again = FileStateCache::parse(cache.print(), kRoot, kWrittenNs);
    if (again.entries() != cache.entries() || again.settledKeys() != cache.settledKeys()) {
        __builtin_trap();
    }
}

}  // namespace

// Each input is read as a whole cache file and as the entry lines of one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    parseAndPrintBack(input);
    parseAndPrintBack(cacheAround(input));
    return 0;
}
