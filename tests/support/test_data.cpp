/*
 * Turns test bytes into the forms the code under test consumes: an LZMA alone item or a MemStream.
 * The packer writes the 13-byte header itself, lets liblzma append the raw data in one call and
 * returns an empty string on failure.
 */
#include "tests/support/test_data.h"

#include <lzma.h>

#include <cstring>

namespace {

// Lowest byte first: 0x1234 with count 4 becomes 34 12 00 00.
void appendLittleEndian(std::string& bytes, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

// The content server's items state their size and carry no end marker, which
// the alone encoder cannot make: the raw LZMA1 encoder is told the size and
// the header is written here.
std::string packLzmaAlone(const std::string& bytes) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    // Without flags the encoder may not write an end marker, so the decoder relies on the size in
    // the header.
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(bytes.size());
    options.ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(bytes.size()) >> 32);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
        return {};
    }
    std::string packed;
    // Packs three settings into one byte: lc 3, lp 0, pb 2 give (2 * 5 + 0) * 9 + 3 = 93.
    packed.push_back(static_cast<char>((options.pb * 5 + options.lp) * 9 + options.lc));
    appendLittleEndian(packed, options.dict_size, 4);
    appendLittleEndian(packed, bytes.size(), 8);
    const size_t headerLength = packed.size();
    // The single lzma_code call needs room for all its output, even if the input does not
    // compress: 1000 bytes get 2524 after the header. The unused tail is cut off afterwards.
    packed.resize(headerLength + bytes.size() + bytes.size() / 2 + 1024);
    stream.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
    stream.avail_in = bytes.size();
    stream.next_out = reinterpret_cast<uint8_t*>(packed.data() + headerLength);
    stream.avail_out = packed.size() - headerLength;
    lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    packed.resize(packed.size() - stream.avail_out);
    lzma_end(&stream);
    return result == LZMA_STREAM_END ? packed : std::string();
}

RefPtr<MemStream> memStreamOf(const std::string& bytes) {
    RefPtr<MemStream> stream = MemStream::create(static_cast<uint32_t>(bytes.size()));
    std::memcpy(stream->data(), bytes.data(), bytes.size());
    return stream;
}
