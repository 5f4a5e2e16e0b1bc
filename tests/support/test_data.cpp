#include "tests/support/test_data.h"

#include <lzma.h>

#include <cstring>

std::string packLzmaAlone(const std::string& bytes) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK) {
        return {};
    }
    std::string packed(bytes.size() + bytes.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
    stream.avail_in = bytes.size();
    stream.next_out = reinterpret_cast<uint8_t*>(packed.data());
    stream.avail_out = packed.size();
    lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    packed.resize(packed.size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END) {
        return {};
    }
    // The alone encoder leaves the size unknown (all bits set) and ends the
    // data with a marker; the content server's items state their size.
    uint64_t size = bytes.size();
    for (int i = 0; i < 8; ++i) {
        packed[5 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return packed;
}

RefPtr<MemStream> memStreamOf(const std::string& bytes) {
    RefPtr<MemStream> stream = MemStream::create(static_cast<uint32_t>(bytes.size()));
    std::memcpy(stream->data(), bytes.data(), bytes.size());
    return stream;
}
