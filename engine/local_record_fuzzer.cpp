#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/encrypt_client.h"
#include "engine/local_record.h"

namespace {

// A sound header in front of the input's plain text, scrambled, so that the
// fuzzer reaches the XML reader and not only the header checks.
std::string recordAround(std::string_view plainBody) {
    std::string bytes(kRecordHeaderLength, '\0');
    const uint16_t magic = kRecordMagic;
    const uint32_t length = static_cast<uint32_t>(plainBody.size());
    std::memcpy(bytes.data(), &magic, sizeof magic);
    std::memcpy(bytes.data() + 4, &length, sizeof length);
    std::string body(plainBody);
    CEncryptClient cipher;
    cipher.scramble(CEncryptClient::kSend, body.data(), body.size(), CEncryptClient::kRewind);
    return bytes + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string wrapped;
    if (data[0] & 1) {
        wrapped = recordAround(input);
        input = wrapped;
    }
    RecordContents contents = decodeLocalRecord(input);
    if (contents.state != RecordState::kValid && !contents.items.empty()) {
        __builtin_trap();
    }
    return 0;
}
