#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/md5.h"
#include "engine/file_state_cache.h"

namespace {

constexpr char kRoot[] = "/games/ash";

// The input's lines between a sound head and a sound last line, so that the
// fuzzer reaches the entries and not only the digest check.
std::string cacheAround(std::string_view lines) {
    std::string text = std::string("vela-file-state 1\nroot ") + kRoot + "\n" + std::string(lines);
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    size_t count = 0;
    for (char c : lines) {
        count += c == '\n' ? 1 : 0;
    }
    return text + "end " + std::to_string(count) + " " + md5OfData(text.data(), text.size()) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string wrapped;
    if (data[0] & 1) {
        wrapped = cacheAround(input);
        input = wrapped;
    }
    FileStateCache cache = FileStateCache::parse(input, kRoot, 1000000000000000017);
    // What was read prints back to the same entries.
    if (cache.entries() != 0 &&
        FileStateCache::parse(cache.print(), kRoot, 1000000000000000017).entries() !=
            cache.entries()) {
        __builtin_trap();
    }
    return 0;
}
