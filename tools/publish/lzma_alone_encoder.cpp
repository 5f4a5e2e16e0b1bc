/*
 * Compresses a buffer with liblzma into a 13-byte header followed by a raw LZMA stream.
 * encodeLzmaAlone writes the header from the same options that it then gives RawEncoder, so the
 * property byte, the dictionary size and the stream agree. The output vector is overwritten, and
 * after a failure it may hold a header or part of a stream.
 */
#include "tools/publish/lzma_alone_encoder.h"

#include <lzma.h>

#include <algorithm>

namespace {

constexpr size_t kHeaderSize = 13;

class RawEncoder {
  public:
    RawEncoder() = default;
    RawEncoder(const RawEncoder&) = delete;
    RawEncoder& operator=(const RawEncoder&) = delete;
    // Frees what liblzma allocated. This also works when start was not called or failed, because
    // stream_ begins as LZMA_STREAM_INIT.
    ~RawEncoder() { lzma_end(&stream_); }

    bool start(lzma_options_lzma& options) {
        // The extended LZMA1 filter leaves the end marker out, which the plain
        // one always writes: the header states the size instead.
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                       {LZMA_VLI_UNKNOWN, nullptr}};
        return lzma_raw_encoder(&stream_, filters) == LZMA_OK;
    }

    // Appends the compressed stream to out, growing it as needed.
    bool encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
        stream_.next_in = data;
        stream_.avail_in = size;
        for (;;) {
            size_t used = out.size();
            // Room for a quarter of the input, at least 64 KiB, is added per round; 300 KiB of
            // input gives steps of 75 KiB.
            out.resize(used + std::max<size_t>(size / 4, 64 * 1024));
            stream_.next_out = out.data() + used;
            stream_.avail_out = out.size() - used;
            lzma_ret result = lzma_code(&stream_, LZMA_FINISH);
            // Cuts off the unused tail, so out.size() is the true end of the data for the next
            // round and for the caller.
            out.resize(out.size() - stream_.avail_out);
            if (result == LZMA_STREAM_END) {
                return true;
            }
            if (result != LZMA_OK) {
                return false;
            }
        }
    }

  private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

uint32_t dictionaryFor(size_t size, uint32_t presetDictionary) {
    // Doubles from liblzma's minimum of 4096 bytes: 10000 bytes of data give 4096, 8192, 16384.
    // The preset's size is the upper limit.
    uint32_t dictionary = LZMA_DICT_SIZE_MIN;
    while (dictionary < size && dictionary < presetDictionary) {
        dictionary *= 2;
    }
    return std::min(dictionary, presetDictionary);
}

void putLittleEndian(uint64_t value, int byteCount, uint8_t* out) {
    for (int i = 0; i < byteCount; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

bool encodeLzmaAlone(const uint8_t* data, size_t size, uint32_t preset,
                     std::vector<uint8_t>& packed) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, preset)) {
        return false;
    }
    options.dict_size = dictionaryFor(size, options.dict_size);
    // The preset leaves the extended fields alone; no flag means no end marker.
    options.ext_flags = 0;
    lzma_set_ext_size(options, size);
    packed.assign(kHeaderSize, 0);
    // With lc 3, lp 0 and pb 2 this is (2 * 5 + 0) * 9 + 3 = 93.
    packed[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
    putLittleEndian(options.dict_size, 4, &packed[1]);
    putLittleEndian(size, 8, &packed[5]);
    RawEncoder encoder;
    return encoder.start(options) && encoder.encode(data, size, packed);
}
