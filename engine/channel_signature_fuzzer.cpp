// Signatures come from the content server beside the configuration and the
// manifest: the statement reader must hold against any bytes.
#include <cstddef>
#include <cstdint>

#include "engine/channel_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto statement = platform::parseSignedStatement(reinterpret_cast<const char*>(data), size);
    if (statement) {
        if (auto facts = readChannelStatement(*statement)) {
            statementPlace(*facts);
        }
    }
    return 0;
}
