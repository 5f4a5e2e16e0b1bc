#include "base/content_chunker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/sha256.h"

namespace {

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Reads `bytes` in pieces of `piece` bytes, as a file or a socket would.
std::vector<std::vector<uint8_t>> cut(const std::vector<uint8_t>& bytes, size_t piece) {
    size_t read = 0;
    ChunkReader reader([&](uint8_t* into, size_t most) {
        const size_t count = std::min({most, piece, bytes.size() - read});
        if (count > 0) {  // an empty vector's data() may be null
            std::memcpy(into, bytes.data() + read, count);
        }
        read += count;
        return count;
    });
    std::vector<std::vector<uint8_t>> chunks;
    const uint8_t* data = nullptr;
    size_t size = 0;
    while (reader.next(data, size)) {
        chunks.emplace_back(data, data + size);
    }
    return chunks;
}

std::vector<std::string> names(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<std::string> result;
    for (const auto& chunk : chunks) {
        result.push_back(sha256Hex(sha256Of(chunk.data(), chunk.size())));
    }
    return result;
}

// The bytes are made when the row runs: the rows themselves are built and
// copied when the program starts, whichever of its tests it then runs.
struct StreamCase {
    const char* name;
    size_t size;
    uint32_t seed;  // 0: all zeros

    std::vector<uint8_t> bytes() const {
        return seed == 0 ? std::vector<uint8_t>(size, 0) : randomBytes(size, seed);
    }
};

class ChunkReaderStreams : public testing::TestWithParam<StreamCase> {};

// Every stream comes out whole, in order, in chunks within the limits (the
// last may be shorter), and the cuts do not depend on how the bytes arrive.
TEST_P(ChunkReaderStreams, CoverTheStreamWithinTheLimits) {
    const std::vector<uint8_t> bytes = GetParam().bytes();
    const auto chunks = cut(bytes, bytes.size() + 1);
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LE(chunks[i].size(), kChunkLimits.max);
        if (i + 1 < chunks.size()) {
            EXPECT_GE(chunks[i].size(), kChunkLimits.min);
        }
        joined.insert(joined.end(), chunks[i].begin(), chunks[i].end());
    }
    EXPECT_EQ(joined, bytes);
    EXPECT_EQ(names(cut(bytes, 1000)), names(chunks));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ChunkReaderStreams,
    testing::Values(StreamCase{"Empty", 0, 0}, StreamCase{"ShorterThanTheMinimum", 100, 1},
                    StreamCase{"Random", 3 << 20, 2}, StreamCase{"AllZeros", 1 << 20, 0}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(ChunkReader, RandomDataAveragesNearTheChosenSize) {
    const auto chunks = cut(randomBytes(8 << 20, 3), 1 << 20);
    const double average = static_cast<double>(8 << 20) / static_cast<double>(chunks.size());
    EXPECT_GT(average, kChunkLimits.average * 0.6);
    EXPECT_LT(average, kChunkLimits.average * 1.6);
}

// Only the chunks around a change differ; every other chunk of the old
// stream is found again in the new one.
TEST(ChunkReader, ChangesMoveOnlyTheChunksAroundThem) {
    const std::vector<uint8_t> old = randomBytes(4 << 20, 4);
    std::vector<uint8_t> inserted = old;
    const std::vector<uint8_t> extra = randomBytes(777, 5);
    inserted.insert(inserted.begin() + (2 << 20), extra.begin(), extra.end());
    std::vector<uint8_t> deleted = old;
    deleted.erase(deleted.begin() + (1 << 20), deleted.begin() + (1 << 20) + 5000);

    const auto oldNames = names(cut(old, 1 << 16));
    const std::set<std::string> known(oldNames.begin(), oldNames.end());
    for (const auto* changed : {&inserted, &deleted}) {
        size_t fresh = 0;
        for (const std::string& name : names(cut(*changed, 1 << 16))) {
            fresh += known.count(name) == 0 ? 1 : 0;
        }
        EXPECT_GE(fresh, 1u);
        EXPECT_LE(fresh, 3u);
    }
}

}  // namespace
