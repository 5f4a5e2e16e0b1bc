/*
 * Runs the whole-buffer decoder and the streaming decoder over the same hand-made inputs and
 * expects the same result from both. The inputs are a few valid byte vectors plus copies with one
 * field changed or the tail cut off. Separate tests cover the size limit, an output that refuses
 * data, the stream positions, and a text large enough to make the output buffer grow.
 */
#include "base/lzma.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/named_rows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 18 bytes long, the number that the stated sizes and limits below are built around.
const std::string kHello = "hello hello hello\n";

// kHello with its size in the header and no end marker.
const Bytes kKnownSize = {
    0x5d,                                            // lc 3, lp 0, pb 2
    0x00, 0x00, 0x01, 0x00,                          // dictionary 64 KiB
    0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // decoded size 18
    0x00, 0x34, 0x19, 0x49, 0xee, 0x8d, 0xe9, 0x4f, 0x7e, 0x21, 0x21, 0xb0, 0x00,
};

// kHello as `xz --format=lzma` writes it: size unknown, end marker at the end.
const Bytes kUnknownSize = {
    0x5d,                                            // lc 3, lp 0, pb 2
    0x00, 0x00, 0x80, 0x00,                          // dictionary 8 MiB
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // size unknown
    0x00, 0x34, 0x19, 0x49, 0xee, 0x8d, 0xe9, 0x4f, 0x7e, 0x21,
    0xb6, 0x20, 0xb7, 0xff, 0xff, 0xba, 0x34, 0x00, 0x00,
};

// No data at all, as `xz --format=lzma` writes it.
const Bytes kNothingUnknownSize = {
    0x5d, 0x00, 0x00, 0x80, 0x00,                    // properties, dictionary
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // size unknown
    0x00, 0x83, 0xff, 0xfb, 0xff, 0xff, 0xc0, 0x00, 0x00, 0x00,
};

// No data at all, size stated: only the range coder's five starting bytes.
const Bytes kNothingKnownSize = {
    0x5d, 0x00, 0x00, 0x01, 0x00,                    // properties, dictionary
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // decoded size 0
    0x00, 0x00, 0x00, 0x00, 0x00,
};

// Overwrites bytes 5 to 12, low byte first, so the input must hold at least the 13-byte header.
// The vector is taken by value, which leaves the shared constants unchanged.
Bytes withStatedSize(Bytes bytes, uint64_t size) {
    for (int i = 0; i < 8; ++i) {
        bytes[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return bytes;
}

Bytes withByte(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// The count must not exceed the size, or the subtraction wraps to a huge length.
Bytes withoutTail(Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

RefPtr<MemStream> streamOf(const Bytes& bytes) {
    RefPtr<MemStream> stream = MemStream::create(static_cast<uint32_t>(bytes.size()));
    // data() of an empty vector may be null, which memcpy does not allow even for a size of 0.
    if (!bytes.empty()) {
        std::memcpy(stream->data(), bytes.data(), bytes.size());
    }
    return stream;
}

// Keeps a refused input (nullopt) apart from one that decodes to nothing (an empty string); the
// table has rows of both kinds.
std::optional<std::string> decoded(const Bytes& bytes,
                                   uint32_t maxDecodedSize = kMaxLzmaDecodedSize) {
    RefPtr<MemStream> output = decompressLzma(*streamOf(bytes), maxDecodedSize);
    if (!output) {
        return std::nullopt;
    }
    return std::string(output->data(), output->size());
}

struct LzmaCase : NamedRow {
    Bytes input;
    std::optional<std::string> expected;  // nullopt: empty result
};

// gtest finds this overload through the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const LzmaCase& row, std::ostream* out) {
    *out << row.name;
}

// HeaderCutShort keeps 12 bytes, one less than a header. RangeCoderDoesNotStartWithZero changes
// byte 13, the first after the header. EndMarkerBeforeTheStatedSize claims 19 bytes where the
// marker comes after 18. StatedSizeBeyond32Bits is 2^32 + 18, which would pass for the correct 18
// if the size were narrowed to 32 bits before the limit check.
const LzmaCase kCases[] = {
    {"KnownSize", kKnownSize, kHello},
    {"UnknownSizeWithEndMarker", kUnknownSize, kHello},
    {"KnownSizeAndEndMarker", withStatedSize(kUnknownSize, 18), kHello},
    {"NothingWithUnknownSize", kNothingUnknownSize, ""},
    {"NothingWithKnownSize", kNothingKnownSize, ""},
    {"EmptyInput", {}, std::nullopt},
    {"HeaderCutShort", withoutTail(kKnownSize, kKnownSize.size() - 12), std::nullopt},
    {"KnownSizeTruncated", withoutTail(kKnownSize, 3), std::nullopt},
    {"UnknownSizeTruncated", withoutTail(kUnknownSize, 3), std::nullopt},
    {"InvalidProperties", withByte(kKnownSize, 0, 0xff), std::nullopt},
    {"RangeCoderDoesNotStartWithZero", withByte(kUnknownSize, 13, 0x01), std::nullopt},
    {"StatedSizeLargerThanTheData", withStatedSize(kKnownSize, 28), std::nullopt},
    {"EndMarkerBeforeTheStatedSize", withStatedSize(kUnknownSize, 19), std::nullopt},
    {"StatedSizeBeyond32Bits", withStatedSize(kKnownSize, uint64_t{1} << 32 | 18), std::nullopt},
    {"StatedSizeAboveTheLimit", withStatedSize(kKnownSize, kMaxLzmaDecodedSize + 1ull),
     std::nullopt},
    // 4 GiB of dictionary is beyond what the decoder may allocate.
    {"HugeDictionary", withByte(withByte(kKnownSize, 4, 0xff), 3, 0xff), std::nullopt},
};

class DecompressLzma : public testing::TestWithParam<LzmaCase> {};

TEST_P(DecompressLzma, DecodesWholeOrGivesNothing) {
    EXPECT_EQ(decoded(GetParam().input), GetParam().expected);
}

// gtest expands the suite when the tests start, not at this line, so StreamedDecodesAlike further
// down runs on these rows too.
INSTANTIATE_TEST_SUITE_P(Vectors, DecompressLzma, testing::ValuesIn(kCases), RowName());

// The same bytes fed one at a time, as a slow network delivers them.
std::optional<std::string> streamDecoded(const Bytes& bytes,
                                         uint64_t maxDecodedSize = kMaxLzmaDecodedSize) {
    LzmaStreamDecoder decoder(maxDecodedSize);
    std::string out;
    auto collect = [&out](const char* data, size_t size) {
        out.append(data, size);
        return true;
    };
    // A cut-off input does not fail here: feed accepts a stream that merely lacks bytes, and only
    // finish can tell that no more will come. Bytes after the end are accepted and ignored.
    for (uint8_t byte : bytes) {
        const char c = static_cast<char>(byte);
        if (!decoder.feed(&c, 1, collect)) {
            return std::nullopt;
        }
    }
    if (!decoder.finish(collect)) {
        return std::nullopt;
    }
    EXPECT_EQ(decoder.decodedSize(), out.size());
    return out;
}

TEST_P(DecompressLzma, StreamedDecodesAlike) {
    EXPECT_EQ(streamDecoded(GetParam().input), GetParam().expected);
}

// kHello fits a limit of 18 exactly and exceeds 17 by one byte. Streaming does not compare the
// stated size with the limit up front, so both inputs fail only when the 18th byte is decoded.
TEST(LzmaStreamDecoder, StopsAtTheFirstByteBeyondTheLimit) {
    EXPECT_EQ(streamDecoded(kKnownSize, 18), kHello);
    EXPECT_EQ(streamDecoded(kKnownSize, 17), std::nullopt);
    EXPECT_EQ(streamDecoded(kUnknownSize, 17), std::nullopt);
}

TEST(LzmaStreamDecoder, AnOutputThatRefusesEndsTheDecoding) {
    LzmaStreamDecoder decoder(kMaxLzmaDecodedSize);
    auto refuse = [](const char*, size_t) { return false; };
    // The refusal makes feed return false, and && then skips finish; the test would also accept a
    // failure that shows only in finish.
    EXPECT_FALSE(
        decoder.feed(reinterpret_cast<const char*>(kKnownSize.data()), kKnownSize.size(), refuse) &&
        decoder.finish(refuse));
    // A failed decoder rejects further input until it is restarted. Using the same object again
    // shows that restart clears the failure and the old header bytes.
    decoder.restart();
    std::string out;
    auto collect = [&out](const char* data, size_t size) {
        out.append(data, size);
        return true;
    };
    EXPECT_TRUE(
        decoder.feed(reinterpret_cast<const char*>(kKnownSize.data()), kKnownSize.size(), collect));
    EXPECT_TRUE(decoder.finish(collect));
    EXPECT_EQ(out, kHello);
}

// A stated size of 18 is refused before decoding when the limit is 17. With an unknown size the
// decoder may write one byte past the limit, and filling that byte shows that the data is too
// long.
TEST(DecompressLzma, TheLimitHoldsForStatedAndDiscoveredSizes) {
    EXPECT_EQ(decoded(kKnownSize, 18), kHello);
    EXPECT_EQ(decoded(kKnownSize, 17), std::nullopt);
    EXPECT_EQ(decoded(kUnknownSize, 18), kHello);
    EXPECT_EQ(decoded(kUnknownSize, 17), std::nullopt);
}

TEST(DecompressLzma, ResultPositionsStartAtZeroAndTheInputIsLeftAlone) {
    RefPtr<MemStream> input = streamOf(kUnknownSize);
    // Byte 7 is 0xff, no valid property byte, so decoding from the read position would fail. The
    // result shows that the input is taken from its start.
    ASSERT_TRUE(input->setReadPosition(7));
    RefPtr<MemStream> output = decompressLzma(*input);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->readPosition(), 0u);
    EXPECT_EQ(output->writePosition(), 0u);
    EXPECT_EQ(output->data()[output->size()], '\0');
    EXPECT_EQ(input->readPosition(), 7u);
}

// What `xz --format=lzma` writes, made with the same encoder in process.
Bytes encodeAlone(const std::string& text) {
    lzma_options_lzma options;
    // Fills the options from preset level 1, a fast one; the header and the end marker do not
    // depend on the level.
    lzma_lzma_preset(&options, 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
    // The spare 1024 bytes leave room for header and marker, so the single lzma_code call below
    // can reach the end.
    Bytes packed(text.size() + 1024);
    stream.next_in = reinterpret_cast<const uint8_t*>(text.data());
    stream.avail_in = text.size();
    stream.next_out = packed.data();
    stream.avail_out = packed.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    packed.resize(stream.total_out);
    lzma_end(&stream);
    return packed;
}

TEST(DecompressLzma, UnknownSizeOutgrowsItsFirstGuess) {
    std::string text;
    for (uint64_t i = 0; text.size() < 3 * 1024 * 1024; ++i) {
        // The multiplier scatters the numbers, so the lines are not simple repeats but still share
        // enough to pack well.
        text += "line " + std::to_string(i * 7919 % 100003) + "\n";
    }
    Bytes packed = encodeAlone(text);
    // Decoding first makes room for four times the packed size, or 64 KiB if that is more. Text
    // over eight times the packed size outgrows both that room and its first doubling, so the loop
    // must grow more than once and carry on where it stopped.
    ASSERT_LT(packed.size() * 8, text.size());
    EXPECT_EQ(decoded(packed), text);
    EXPECT_EQ(streamDecoded(packed), text);
}

}  // namespace
