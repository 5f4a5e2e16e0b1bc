#include <cstddef>
#include <cstdint>
#include <string>

#include "base/status_line.h"

// The first byte is the terminal's width, the rest the item's name as a
// content server may send it. The line must fit and every UTF-8 sequence in
// it must be whole, with no control character left in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    TransferStatus status;
    status.item.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    status.bytesDone = 1536;
    status.bytesTotal = 4096;
    const size_t width = data[0];
    const std::string line = formatStatusLine(status, width);
    if (displayColumns(line) > width) {
        __builtin_trap();
    }
    for (size_t at = 0; at < line.size();) {
        const unsigned char lead = static_cast<unsigned char>(line[at]);
        if (lead < 0x20 || lead == 0x7F || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4) {
            __builtin_trap();
        }
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        for (size_t i = 1; i < length; ++i) {
            if (at + i >= line.size() ||
                (static_cast<unsigned char>(line[at + i]) & 0xC0) != 0x80) {
                __builtin_trap();
            }
        }
        at += length;
    }
    return 0;
}
