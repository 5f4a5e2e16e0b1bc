#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/lzma.h"

namespace {

// The limit logic is the same at any size; a small one keeps runs fast.
constexpr uint32_t kFuzzDecodedLimit = 16 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RefPtr<MemStream> input = MemStream::create(static_cast<uint32_t>(size));
    if (!input) {
        return 0;
    }
    if (size > 0) {
        std::memcpy(input->data(), data, size);
    }
    RefPtr<MemStream> output = decompressLzma(*input, kFuzzDecodedLimit);
    if (output && (output->size() > kFuzzDecodedLimit || output->data()[output->size()] != '\0' ||
                   output->readPosition() != 0)) {
        __builtin_trap();
    }
    return 0;
}
