/*
 * Feeds arbitrary bytes to the INI parser and then looks up every item it produced, so that both
 * parsing and the name comparison run on malformed input.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ini_file.h"
#include "base/mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RefPtr<MemStream> stream = MemStream::create(static_cast<uint32_t>(size));
    if (!stream) {
        return 0;
    }
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) {
        std::memcpy(stream->data(), data, size);
    }
    IniFile ini;
    ini.parse(stream.get());
    for (const auto& section : ini.sections) {
        for (const IniItem& item : section->items) {
            ini.get(section->name, item.key);
        }
    }
    return 0;
}
