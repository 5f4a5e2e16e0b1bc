/*
 * Feeds arbitrary bytes to decompressLzma and traps when a result breaks its promises: size within
 * the limit, a NUL after the last byte, read position 0. An empty result is a normal outcome, as
 * most inputs are no valid LZMA data.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/lzma.h"

namespace {

// Large sizes only cost time here (allocations under the sanitizers are
// slow); the limits themselves are covered by the unit tests.
constexpr uint32_t kFuzzDecodedLimit = 1 << 20;
constexpr uint32_t kFuzzDictionaryLimit = 1 << 20;
constexpr size_t kDictionaryOffset = 1;

// Rewrites the dictionary size, bytes 1 to 4 of the header, to at most 1 MiB. The remainder is
// taken by limit + 1, so exactly 1 MiB stays possible. Inputs under 5 bytes have no complete field
// and are left as they are.
void capDictionary(char* header, size_t size) {
    if (size < kDictionaryOffset + 4) {
        return;
    }
    uint32_t dictionary = 0;
    for (int i = 3; i >= 0; --i) {
        dictionary = (dictionary << 8) | static_cast<uint8_t>(header[kDictionaryOffset + i]);
    }
    dictionary %= kFuzzDictionaryLimit + 1;
    for (int i = 0; i < 4; ++i) {
        header[kDictionaryOffset + i] = static_cast<char>(dictionary >> (8 * i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RefPtr<MemStream> input = MemStream::create(static_cast<uint32_t>(size));
    if (!input) {
        return 0;
    }
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) {
        std::memcpy(input->data(), data, size);
    }
    capDictionary(input->data(), size);
    RefPtr<MemStream> output = decompressLzma(*input, kFuzzDecodedLimit);
    if (output && (output->size() > kFuzzDecodedLimit || output->data()[output->size()] != '\0' ||
                   output->readPosition() != 0)) {
        __builtin_trap();
    }
    return 0;
}
