/*
 * Checks that the index reader gives back what the writer wrote, then that it refuses an index
 * spoiled in one place. Every refused case starts from a freshly written sample and changes it in
 * place, cuts or extends it, or replaces it. The offsets used for this follow from the sample's
 * first item, so the two must change together.
 */
#include "engine/chunk_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A stored size of 0 stands for a chunk stored as it is; another value that differs from the
// length makes the chunk count as compressed.
ChunkRef chunkOf(const std::string& bytes, uint32_t stored = 0) {
    ChunkRef chunk;
    chunk.name = sha256Of(bytes.data(), bytes.size());
    chunk.size = static_cast<uint32_t>(bytes.size());
    chunk.stored = stored == 0 ? chunk.size : stored;
    return chunk;
}

// The chunks are 5, 11 and 4 bytes long. The 7 given for the second one is below its 11, so it
// reads back as compressed without any packed bytes being made.
std::vector<ItemChunks> sampleIndex() {
    return {{"pack_dat", {chunkOf("first"), chunkOf("second part", 7)}},
            {"data/table_txt", {chunkOf("only")}}};
}

// Overwrites four bytes and keeps the length, so the fields after them stay at their offsets. The
// text must reach at least to at + 4.
void putU32(std::string& text, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        text[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

TEST(ChunkIndex, ReadsWhatItWrites) {
    const std::string text = chunkIndexText(sampleIndex());
    auto index = readChunkIndex(text.data(), text.size());
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 2u);
    const ItemChunks* pack = findItemChunks(*index, "pack_dat");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->chunks.size(), 2u);
    EXPECT_EQ(pack->chunks[1].name, chunkOf("second part").name);
    EXPECT_TRUE(pack->chunks[1].compressed());
    EXPECT_FALSE(pack->chunks[0].compressed());
    // 5 bytes of "first" and 11 of "second part".
    EXPECT_EQ(pack->size(), 16u);
    EXPECT_EQ(findItemChunks(*index, "Pack_dat"), nullptr);
}

// Offsets into the sample: magic 14, item count 4, then the first item's
// name length 2, name 8, chunk count 4, and its first chunk: digest 32, size
// 4, stored size 4.
constexpr size_t kFirstItemCount = 14;
// 18 is the magic and the item count, 14 + 4, which puts the chunk count at 28 and the first
// chunk's size at 28 + 4 + 32 = 64.
constexpr size_t kFirstChunkCount = 18 + 2 + 8;
constexpr size_t kFirstChunkSize = kFirstChunkCount + 4 + 32;

struct HostileCase {
    const char* name;
    std::function<void(std::string&)> spoil;
};

// GoogleTest finds this by its name and parameter type, and shows the row's name where it would
// otherwise dump the row's raw bytes.
void PrintTo(const HostileCase& row, std::ostream* out) {
    *out << row.name;
}

class ChunkIndexRefuses : public testing::TestWithParam<HostileCase> {};

TEST_P(ChunkIndexRefuses, SpoiledIndexes) {
    std::string text = chunkIndexText(sampleIndex());
    GetParam().spoil(text);
    EXPECT_FALSE(readChunkIndex(text.data(), text.size()));
}

// The row's name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkIndexRefuses,
    testing::Values(
        HostileCase{"Empty", [](std::string& t) { t.clear(); }},
        HostileCase{"OtherMagic", [](std::string& t) { t[12] = '2'; }},
        HostileCase{"CutShort", [](std::string& t) { t.pop_back(); }},
        HostileCase{"TrailingByte", [](std::string& t) { t += '\0'; }},
        HostileCase{"ItemCountAboveTheBytes",
                    [](std::string& t) { putU32(t, kFirstItemCount, 0xFFFFFFFF); }},
        HostileCase{"ChunkCountAboveTheBytes",
                    [](std::string& t) { putU32(t, kFirstChunkCount, 0x10000000); }},
        HostileCase{"ChunkOfNoBytes", [](std::string& t) { putU32(t, kFirstChunkSize, 0); }},
        HostileCase{"ChunkAboveTheCap",
                    [](std::string& t) {
                        putU32(t, kFirstChunkSize, kMostChunkBytes + 1);
                        // A stored size of 1 is within the rules, so the cap on the size is what
                        // refuses this chunk.
                        putU32(t, kFirstChunkSize + 4, 1);
                    }},
        HostileCase{"StoredLargerThanTheChunk",
                    [](std::string& t) { putU32(t, kFirstChunkSize + 4, 6); }},
        HostileCase{"ItemNamedTwice",
                    [](std::string& t) {
                        // The writer does not look for repeated names, and both entries are well
                        // formed, so the refusal comes from the name check.
                        t = chunkIndexText({{"a", {chunkOf("x")}}, {"a", {chunkOf("y")}}});
                    }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
