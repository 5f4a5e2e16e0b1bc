#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/local_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordContents contents =
        decodeLocalRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    if (contents.state != RecordState::kValid && !contents.items.empty()) {
        __builtin_trap();
    }
    return 0;
}
