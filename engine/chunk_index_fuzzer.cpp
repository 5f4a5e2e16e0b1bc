// The chunk index comes from the content server beside the manifest: the
// reader must hold against any bytes, and what it accepts must write back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/chunk_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (auto index = readChunkIndex(text, size)) {
        const std::string again = chunkIndexText(*index);
        if (again.size() != size || again.compare(0, size, text, size) != 0) {
            std::abort();
        }
    }
    return 0;
}
