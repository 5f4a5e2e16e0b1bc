/*
 * Times this program's MD5 and LZMA decoding against the md5sum and xz tools on the same inputs.
 * Each input file is made on first use by a function-local static and then shared by both sides of
 * a comparison. Both LZMA files are packed from the one text of recordText through writeEncoded
 * and differ only in how the end of the data is marked. A failed step gives an empty path, which
 * travels on to the benchmark.
 */
#include <lzma.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/lzma.h"
#include "base/md5.h"
#include "base/vfile.h"
#include "bench/support/comparison.h"
#include "bench/support/fixed_random.h"
#include "bench/support/scratch_folder.h"

namespace {

// 256 MiB, a whole number of 1 MiB write blocks, so the loop in randomFile ends at exactly 0.
constexpr int64_t kMd5FileSize = 256ll << 20;
constexpr int64_t kLzmaDecodedSize = 16ll << 20;
// Quick to make; decoding speed hardly depends on the preset.
constexpr uint32_t kLzmaPreset = 1;
// One byte of coder properties, four of dictionary size and eight of decoded size.
constexpr size_t kLzmaHeaderSize = 13;
constexpr size_t kWriteBlockSize = 1 << 20;

// The path written, or empty when writing failed (the benchmarks then fail).
std::string writeScratchFile(const std::string& name, const void* bytes, size_t size) {
    std::string path = scratchPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return {};
    }
    bool written = std::fwrite(bytes, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write. It can fail itself
    // when the last buffered bytes do not reach the file.
    return std::fclose(file) == 0 && written ? path : std::string();
}

const std::string& randomFile() {
    // The lambda runs once, on the first call; later calls return the stored path without writing
    // 256 MiB again.
    static const std::string path = [] {
        std::string file = scratchPath("random.bin");
        FILE* out = std::fopen(file.c_str(), "wb");
        std::vector<uint64_t> block(kWriteBlockSize / sizeof(uint64_t));
        FixedRandom random;
        bool written = out != nullptr;
        for (int64_t left = kMd5FileSize; written && left > 0; left -= kWriteBlockSize) {
            for (uint64_t& word : block) {
                word = random.next();
            }
            written = std::fwrite(block.data(), 1, kWriteBlockSize, out) == kWriteBlockSize;
        }
        // Closes the file after a failed write too, and skips fclose when it was never opened.
        written = out && std::fclose(out) == 0 && written;
        return written ? file : std::string();
    }();
    return path;
}

// Text-like records with names and numbers, packing about 3 : 1, like the
// manifests and scripts among the delivered items.
const std::string& recordText() {
    static const std::string text = [] {
        static const char* const kWords[] = {"item",  "path",   "data", "texture", "sound", "model",
                                             "level", "script", "size", "version", "md5",   "pack"};
        FixedRandom random;
        std::string records;
        // The last record may run past the limit. A record has at most 22 characters, so 64 spare
        // bytes avoid a reallocation.
        records.reserve(kLzmaDecodedSize + 64);
        while (records.size() < kLzmaDecodedSize) {
            uint64_t r = random.next();
            // One random number feeds the whole record, shifted by 0, 8, 16 and 40 bits for its
            // four choices.
            records += kWords[r % 12];
            records += '/';
            records += kWords[(r >> 8) % 12];
            records += '=';
            records += std::to_string((r >> 16) % 100000);
            records += (r >> 40) % 5 == 0 ? '\n' : ' ';
        }
        // Cut to the exact size, because the header of the known-size file and the check in
        // readAndDecode both count on it.
        records.resize(kLzmaDecodedSize);
        return records;
    }();
    return text;
}

// Takes over an encoder already set up and ends it whatever the outcome. The first start bytes of
// packed are a header the caller has filled in; the encoder's output goes behind them.
std::string writeEncoded(const std::string& name, lzma_stream& stream, std::vector<uint8_t> packed,
                         size_t start) {
    const std::string& text = recordText();
    // The spare 1 MiB lets a single call finish even if the text did not shrink. Growing the
    // vector keeps the header bytes.
    packed.resize(start + text.size() + (1 << 20));
    stream.next_in = reinterpret_cast<const uint8_t*>(text.data());
    stream.avail_in = text.size();
    stream.next_out = packed.data() + start;
    stream.avail_out = packed.size() - start;
    bool encoded = lzma_code(&stream, LZMA_FINISH) == LZMA_STREAM_END;
    // total_out counts the encoder's bytes only, so the header's length is added.
    size_t size = start + stream.total_out;
    lzma_end(&stream);
    return encoded ? writeScratchFile(name, packed.data(), size) : std::string();
}

// The size in the header and no end marker, as packers of the LZMA SDK write.
const std::string& knownSizeFile() {
    static const std::string path = [] {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, kLzmaPreset);
        // With no flag set the encoder writes no end marker, so it has to be told the decoded
        // size.
        options.ext_flags = 0;
        options.ext_size_low = static_cast<uint32_t>(kLzmaDecodedSize);
        options.ext_size_high = 0;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                       {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream stream = LZMA_STREAM_INIT;
        // The raw encoder writes no header, which is why one is built by hand below.
        if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
            return std::string();
        }
        std::vector<uint8_t> header(kLzmaHeaderSize, 0);
        // The three settings packed into one byte: lc 3, lp 0 and pb 2 would give (2 * 5 + 0) * 9
        // + 3 = 93.
        header[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
        // Both numbers go in lowest byte first. The size is 0x01000000, so byte 8 becomes 1, and
        // bytes 9 to 12 keep their zeros because it fits in 32 bits.
        for (int i = 0; i < 4; ++i) {
            header[1 + i] = static_cast<uint8_t>(options.dict_size >> (8 * i));
            header[5 + i] = static_cast<uint8_t>(kLzmaDecodedSize >> (8 * i));
        }
        return writeEncoded("known.lzma", stream, header, kLzmaHeaderSize);
    }();
    return path;
}

// Size unknown and an end marker, as `xz --format=lzma` writes.
const std::string& unknownSizeFile() {
    static const std::string path = [] {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, kLzmaPreset);
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK) {
            return std::string();
        }
        // This encoder writes its own header, so nothing is put in front and the output starts at
        // 0.
        return writeEncoded("unknown.lzma", stream, {}, 0);
    }();
    return path;
}

void md5OfFileOurs(benchmark::State& state) {
    // Fetched before timeOurs is called, so making the file is not part of the measured lambda.
    const std::string& path = randomFile();
    // A digest has 32 hexadecimal digits; any other length counts as a failed run.
    timeOurs(state, kMd5FileSize, [&] { return md5OfFile(path).size() == 32; });
}
BENCHMARK(md5OfFileOurs)->Name("md5OfFile/ours")->Apply(asComparison);

void md5OfFileMd5sum(benchmark::State& state) {
    timeChildCommand(state, "md5sum " + shellQuoted(randomFile()), kMd5FileSize);
}
BENCHMARK(md5OfFileMd5sum)->Name("md5OfFile/md5sum")->Apply(asComparison);

// Reading the file belongs to the work: the tool reads it too.
bool readAndDecode(const std::string& path) {
    VFile file;
    // A null pointer passes through each step, so a failed open, read or decode ends as false.
    RefPtr<MemStream> packed = file.open(path, VFile::kRead) ? file.readAll() : nullptr;
    RefPtr<MemStream> decoded = packed ? decompressLzma(*packed) : nullptr;
    // Compares only the size, which costs no time beside the decoding; the content is not checked.
    return decoded && decoded->size() == kLzmaDecodedSize;
}

void xzDecode(benchmark::State& state, const std::string& path) {
    // -c sends the decoded bytes to standard output, so the packed file stays in place for the
    // next run.
    timeChildCommand(state, "xz --format=lzma -d -c " + shellQuoted(path), kLzmaDecodedSize);
}

void knownSizeOurs(benchmark::State& state) {
    const std::string& path = knownSizeFile();
    timeOurs(state, kLzmaDecodedSize, [&] { return readAndDecode(path); });
}
BENCHMARK(knownSizeOurs)->Name("lzmaKnownSize/ours")->Apply(asComparison);

void knownSizeXz(benchmark::State& state) {
    xzDecode(state, knownSizeFile());
}
BENCHMARK(knownSizeXz)->Name("lzmaKnownSize/xz")->Apply(asComparison);

void unknownSizeOurs(benchmark::State& state) {
    // Same work as knownSizeOurs, but here the decoder has to find the end by the marker.
    const std::string& path = unknownSizeFile();
    timeOurs(state, kLzmaDecodedSize, [&] { return readAndDecode(path); });
}
BENCHMARK(unknownSizeOurs)->Name("lzmaUnknownSize/ours")->Apply(asComparison);

void unknownSizeXz(benchmark::State& state) {
    xzDecode(state, unknownSizeFile());
}
BENCHMARK(unknownSizeXz)->Name("lzmaUnknownSize/xz")->Apply(asComparison);

}  // namespace
